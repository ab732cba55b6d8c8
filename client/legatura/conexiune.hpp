#pragma once
// One WebSocket connection, plain or TLS, optionally through an HTTP CONNECT tunnel. Its I/O runs
// on the link's I/O thread; these blocking calls are made from the link's tasks.
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "client/legatura/adresa.hpp"
#include "comun/eroare.hpp"

namespace velmora {

class Conexiune {
  public:
    using ms = std::chrono::milliseconds;
    virtual ~Conexiune() = default;

    // An unopened connection to `adresa`; `Inchide` may be called on it at any time.
    static std::shared_ptr<Conexiune> Creeaza(boost::asio::io_context& ioc, AdresaWs adresa);

    // TCP, proxy tunnel, TLS and upgrade, all within `termen`. Incoming messages longer than
    // `limita` bytes make the reading fail.
    virtual Eroare Deschide(ms termen, size_t limita) = 0;
    // Reads whole messages, text or binary, and hands each to `trateaza` on the I/O thread
    // (which must not wait), until reading fails; returns that error. No deadline: it ends when
    // the socket closes.
    virtual Eroare Citeste(const std::function<void(const std::string&)>& trateaza) = 0;
    // One text message. The caller serialises writes (pings included).
    virtual Eroare Scrie(std::string_view text, ms termen) = 0;
    virtual Eroare Ping(ms termen) = 0;
    // Closes the socket without a closing handshake; pending operations fail.
    virtual void Inchide() = 0;
};

}  // namespace velmora
