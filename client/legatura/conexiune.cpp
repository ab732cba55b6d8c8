/*
 * Implements the `Conexiune` interface with a Beast WebSocket stream, one template over a plain
 * TCP socket and one over an SSL stream, chosen by `Creeaza`. Each public call spawns a coroutine
 * on the io_context through `ruleaza` and blocks the calling thread on a promise until it ends, so
 * stream state is touched only from coroutines and handlers on the I/O thread. Opening goes
 * through `etape`: resolve and connect, either to a proxy followed by a CONNECT tunnel or straight
 * to the target, then the TLS handshake with peer verification and SNI, then the WebSocket
 * upgrade. Deadlines are `Termen` objects. For opening and pings, expiry closes the socket through
 * a weak pointer; for writes, expiry emits a cancellation signal instead. `Inchide` posts
 * `inchideAcum`, which sets `inchisa_` and closes the lowest layer so that pending operations
 * fail.
 */
#include "client/legatura/conexiune.hpp"

#include <openssl/ssl.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <future>
#include <optional>

#include "client/legatura/proxy.hpp"

namespace velmora {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using asio::ip::tcp;
using boost::system::error_code;

// Every use wraps this token in redirect_error, so failures come back in an error_code instead of
// being thrown out of the coroutine.
constexpr auto kCuEroare = asio::use_awaitable;

// A deadline for one operation: when it passes, the socket is closed, which ends whatever is
// pending on it. The timer's handler owns what it needs, so it may outlive the operation.
class Termen {
  public:
    // The timer is armed at construction. The handler holds its own shared_ptr to `Stare`, so the
    // timer and both flags live until the handler runs, even after the `Termen` is destroyed.
    template <class Inchide>
    Termen(asio::io_context& ioc, std::chrono::milliseconds durata, Inchide inchide)
        : stare_(std::make_shared<Stare>(ioc)) {
        stare_->ceas.expires_after(durata);
        stare_->ceas.async_wait([s = stare_, inchide](const error_code& ec) {
            // A cancel from `Gata` arrives as operation_aborted. `terminat` covers a handler that
            // was already queued before `Gata` ran, so an operation that has finished is not
            // closed after the fact.
            if (ec || s->terminat) return;
            s->expirat = true;
            inchide();
        });
    }
    // Disarming in the destructor also covers an exception thrown out of the awaited step, which
    // skips the explicit `Gata` call.
    ~Termen() { Gata(); }
    void Gata() {
        stare_->terminat = true;
        stare_->ceas.cancel();
    }
    // Callers read this only after `Gata`. A true value means the close or cancel came from the
    // deadline, so the timeout message is reported instead of the resulting network error.
    bool Expirat() const { return stare_->expirat; }

  private:
    struct Stare {
        explicit Stare(asio::io_context& ioc) : ceas(ioc) {}
        asio::steady_timer ceas;
        bool terminat = false;
        bool expirat = false;
    };
    std::shared_ptr<Stare> stare_;
};

// Only the message text of the error_code is kept.
Eroare eroareRetea(const error_code& ec) {
    return Eroare::cu(ec.message());
}

// True for an IPv4 or IPv6 literal. `tls` uses it to skip SNI, which carries only host names.
bool esteIp(const std::string& gazda) {
    error_code ec;
    asio::ip::make_address(gazda, ec);
    return !ec;
}

// Any stream type other than a bare tcp::socket counts as TLS. `Creeaza` instantiates only the two
// variants.
template <class Flux>
constexpr bool kTls = !std::is_same_v<Flux, tcp::socket>;

template <class Flux>
class ConexiuneWs final : public Conexiune, public std::enable_shared_from_this<ConexiuneWs<Flux>> {
  public:
    // The SSL context is emplaced before the stream, because the stream keeps a reference to it.
    // `ws_` is an optional so that its construction can wait until `ctx_` exists.
    ConexiuneWs(asio::io_context& ioc, AdresaWs a) : ioc_(ioc), a_(std::move(a)), rezolvitor_(ioc) {
        if constexpr (kTls<Flux>) {
            ctx_.emplace(ssl::context::tls_client);
            ws_.emplace(ioc, *ctx_);
        } else {
            ws_.emplace(ioc);
        }
    }

    Eroare Deschide(ms termen, size_t limita) override {
        // The captured shared_ptr keeps the connection alive until the coroutine ends, even if the
        // caller drops its own pointer meanwhile.
        return ruleaza([self = this->shared_from_this(), termen, limita] {
            return self->deschide(termen, limita);
        });
    }

    Eroare Citeste(const std::function<void(const std::string&)>& trateaza) override {
        // Passing a pointer to the caller's function is enough because `ruleaza` blocks until the
        // reading loop ends, so the referenced function outlives every call to it.
        return ruleaza(
            [self = this->shared_from_this(), f = &trateaza] { return self->citeste(f); });
    }

    Eroare Scrie(std::string_view text, ms termen) override {
        // `text` is a view into the caller's buffer. That buffer stays valid because the caller
        // stays blocked in `ruleaza` until the write completes.
        return ruleaza(
            [self = this->shared_from_this(), text, termen] { return self->scrie(text, termen); });
    }

    Eroare Ping(ms termen) override {
        return ruleaza([self = this->shared_from_this(), termen] { return self->ping(termen); });
    }

    void Inchide() override {
        // Inchide does not wait. Posting moves the close onto the I/O thread, which is what lets
        // it be called from any thread at any time.
        asio::post(ioc_, [self = this->shared_from_this()] { self->inchideAcum(); });
    }

  private:
    // Runs one coroutine on the I/O thread and waits for its outcome.
    template <class F>
    Eroare ruleaza(F f) {
        // The promise is shared because the completion handler is moved into asio and may run
        // after this frame's locals would be gone. An exception escaping the coroutine becomes a
        // generic error.
        auto promisiune = std::make_shared<std::promise<Eroare>>();
        auto viitor = promisiune->get_future();
        asio::co_spawn(ioc_, f(), [promisiune](std::exception_ptr e, Eroare r) {
            promisiune->set_value(e ? Eroare::cu("eroare internă a conexiunii") : std::move(r));
        });
        try {
            // If the handler is destroyed without running, for example with the io_context, the
            // promise is broken and get throws future_error.
            return viitor.get();
        } catch (const std::future_error&) {
            // The I/O context went away with the operation still pending.
            return Eroare::cu("conexiunea s-a oprit");
        }
    }

    // The resolver is cancelled too, since during name resolution there is no open socket to
    // close. The close errors are ignored because the socket may already be closed. `deschide`
    // checks `inchisa_` so an open racing a close still fails.
    void inchideAcum() {
        inchisa_ = true;
        rezolvitor_.cancel();
        error_code ec;
        beast::get_lowest_layer(*ws_).close(ec);
    }

    // A weak pointer keeps a pending deadline from extending the connection's life; if the
    // connection is already gone there is nothing to close.
    auto inchizator() {
        return [w = std::weak_ptr<ConexiuneWs>(this->shared_from_this())] {
            if (auto s = w.lock()) s->inchideAcum();
        };
    }

    asio::awaitable<Eroare> conecteaza(const std::string& gazda, uint16_t port) {
        error_code ec;
        // The resolver may return several endpoints; async_connect tries them in order and fails
        // only if none connects.
        auto capete = co_await rezolvitor_.async_resolve(gazda, std::to_string(port),
                                                         asio::redirect_error(kCuEroare, ec));
        if (ec) co_return Eroare::cu(gazda + ": " + ec.message());
        co_await asio::async_connect(beast::get_lowest_layer(*ws_), capete,
                                     asio::redirect_error(kCuEroare, ec));
        if (ec) co_return Eroare::cu(gazda + ":" + std::to_string(port) + ": " + ec.message());
        co_return Eroare{};
    }

    // The target gets brackets when the host contains a colon, as an IPv6 literal does: "::1" with
    // port 443 becomes "[::1]:443". The request is HTTP/1.1 and the Host header carries the same
    // text.
    asio::awaitable<Eroare> tunel(const Proxy& p) {
        auto& sock = beast::get_lowest_layer(*ws_);
        const std::string tinta =
            (a_.gazda.find(':') != std::string::npos ? "[" + a_.gazda + "]" : a_.gazda) + ":" +
            std::to_string(a_.port);
        http::request<http::empty_body> cerere{http::verb::connect, tinta, 11};
        cerere.set(http::field::host, tinta);
        if (!p.autorizare.empty()) cerere.set(http::field::proxy_authorization, p.autorizare);
        error_code ec;
        co_await http::async_write(sock, cerere, asio::redirect_error(kCuEroare, ec));
        if (ec) co_return Eroare::cu("proxy: " + ec.message());
        beast::flat_buffer tampon;
        http::response_parser<http::empty_body> raspuns;
        // Without skip, the parser would treat the reply as having a body and wait for one.
        raspuns.skip(true);  // a CONNECT answer has no body
        co_await http::async_read_header(sock, tampon, raspuns,
                                         asio::redirect_error(kCuEroare, ec));
        if (ec) co_return Eroare::cu("proxy: " + ec.message());
        const auto cod = raspuns.get().result_int();
        // Any 2xx code opens the tunnel. A reply such as 407 fails with the code and the reason
        // phrase.
        if (cod / 100 != 2) {
            co_return Eroare::cu("proxy-ul a refuzat tunelul: " + std::to_string(cod) + " " +
                                 std::string(raspuns.get().reason()));
        }
        // Bytes after the header would belong to the server: a proxy that sends them is broken.
        if (tampon.size() != 0) co_return Eroare::cu("proxy: date neașteptate după tunel");
        co_return Eroare{};
    }

    asio::awaitable<Eroare> tls() {
        // For the plain stream this whole block is discarded at compile time, and the step returns
        // no error.
        if constexpr (kTls<Flux>) {
            error_code ec;
            // Certificates are checked against the system's default store. host_name_verification
            // then requires the certificate to match `a_.gazda` even when a proxy sits in between.
            ctx_->set_default_verify_paths(ec);
            if (ec) co_return Eroare::cu("TLS: depozitul de certificate: " + ec.message());
            auto& flux = ws_->next_layer();
            flux.set_verify_mode(ssl::verify_peer);
            flux.set_verify_callback(ssl::host_name_verification(a_.gazda));
            // SNI is sent only for names. SSL_set_tlsext_host_name returns 0 when OpenSSL cannot
            // set it.
            if (!esteIp(a_.gazda) &&
                !SSL_set_tlsext_host_name(flux.native_handle(), a_.gazda.c_str())) {
                co_return Eroare::cu("TLS: nu pot trimite numele gazdei (SNI)");
            }
            co_await flux.async_handshake(ssl::stream_base::client,
                                          asio::redirect_error(kCuEroare, ec));
            if (ec) co_return Eroare::cu("TLS: " + ec.message());
        }
        co_return Eroare{};
    }

    asio::awaitable<Eroare> etape() {
        // The choice of proxy depends only on the TLS flag and the target host. An error from that
        // choice aborts the open before any socket work.
        auto proxy = ProxyPentru(a_.tls, a_.gazda);
        if (proxy.eroare) co_return proxy.eroare;
        if (proxy.valoare) {
            // With a proxy, TCP goes to the proxy and the tunnel reaches `a_.gazda`. TLS and the
            // upgrade then run through the tunnel, end to end with the target.
            if (auto e = co_await conecteaza(proxy.valoare->gazda, proxy.valoare->port))
                co_return e;
            if (auto e = co_await tunel(*proxy.valoare)) co_return e;
        } else {
            if (auto e = co_await conecteaza(a_.gazda, a_.port)) co_return e;
        }
        if (auto e = co_await tls()) co_return e;
        error_code ec;
        // `a_.antet` is sent as the upgrade's host and `a_.tinta` as its request target.
        co_await ws_->async_handshake(a_.antet, a_.tinta, asio::redirect_error(kCuEroare, ec));
        if (ec) co_return Eroare::cu("WebSocket: " + ec.message());
        co_return Eroare{};
    }

    asio::awaitable<Eroare> deschide(ms termen, size_t limita) {
        if (inchisa_) co_return Eroare::cu("conexiunea s-a oprit");
        // Our own keep-alive task sends the pings; no idle or handshake timer of Beast's.
        ws_->set_option(websocket::stream_base::timeout{websocket::stream_base::none(),
                                                        websocket::stream_base::none(), false});
        // An incoming message over `limita` bytes makes the read fail with an error instead of
        // growing the buffer.
        ws_->read_message_max(limita);
        // One deadline covers every step of `etape`. On expiry the socket is closed, so whichever
        // step is pending fails at once.
        Termen t(ioc_, termen, inchizator());
        Eroare e = co_await etape();
        t.Gata();
        // The expiry is checked before `e`, so that the failure caused by the close is reported as
        // a timeout.
        if (t.Expirat()) {
            co_return Eroare::cu(a_.text + ": timp depășit la deschidere (" +
                                 std::to_string(termen.count()) + " ms)");
        }
        if (e) co_return Eroare::cu(a_.text + ": " + e.text());
        // Catches an `Inchide` that arrived during the open without the deadline passing and
        // without any step failing.
        if (inchisa_) co_return Eroare::cu("conexiunea s-a oprit");
        // From here on every message this stream writes is a text frame.
        ws_->text(true);
        co_return Eroare{};
    }

    asio::awaitable<Eroare> citeste(const std::function<void(const std::string&)>* trateaza) {
        std::string mesaj;
        // The loop only ever ends on a read error, including the one caused by closing the socket.
        // `mesaj` is reused so its capacity carries over between messages.
        for (;;) {
            mesaj.clear();
            error_code ec;
            auto tampon = asio::dynamic_buffer(mesaj);
            co_await ws_->async_read(tampon, asio::redirect_error(kCuEroare, ec));
            // The handler is called only after the whole message is read, and on the I/O thread,
            // so while it runs no other operation of this connection progresses.
            if (ec) co_return eroareRetea(ec);
            (*trateaza)(mesaj);
            // Do not keep a huge buffer for the rest of the connection.
            if (mesaj.capacity() > (1u << 20)) std::string().swap(mesaj);
        }
    }

    // A write past its deadline is cancelled, not the socket closed: the stream then refuses
    // further writes, and the keep-alive task, whose ping fails, closes the connection.
    asio::awaitable<Eroare> scrie(std::string_view text, ms termen) {
        // The signal is shared because the deadline's handler may run after this coroutine has
        // moved on. Terminal cancellation is what makes the stream refuse later writes.
        auto anulare = std::make_shared<asio::cancellation_signal>();
        Termen t(ioc_, termen, [anulare] { anulare->emit(asio::cancellation_type::terminal); });
        error_code ec;
        // The buffer points straight into the caller's text; nothing is copied before the write.
        co_await ws_->async_write(
            asio::buffer(text.data(), text.size()),
            asio::bind_cancellation_slot(anulare->slot(), asio::redirect_error(kCuEroare, ec)));
        t.Gata();
        // Checked before `ec`, because the cancellation itself ends the write with
        // operation_aborted.
        if (t.Expirat()) co_return Eroare::cu("timp depășit la scriere");
        if (ec) co_return eroareRetea(ec);
        co_return Eroare{};
    }

    asio::awaitable<Eroare> ping(ms termen) {
        // Unlike `scrie`, a ping past its deadline closes the socket through `inchizator`.
        Termen t(ioc_, termen, inchizator());
        error_code ec;
        // The ping carries an empty payload.
        co_await ws_->async_ping({}, asio::redirect_error(kCuEroare, ec));
        t.Gata();
        if (t.Expirat()) co_return Eroare::cu("timp depășit la ping");
        if (ec) co_return eroareRetea(ec);
        co_return Eroare{};
    }

    asio::io_context& ioc_;
    AdresaWs a_;
    tcp::resolver rezolvitor_;
    std::optional<ssl::context> ctx_;  // before the stream, which refers to it
    std::optional<websocket::stream<Flux>> ws_;
    bool inchisa_ = false;  // touched only on the I/O thread
};

}  // namespace

// The stream type is fixed per connection by `adresa.tls`; the rest of the code branches on it
// only through kTls.
std::shared_ptr<Conexiune> Conexiune::Creeaza(boost::asio::io_context& ioc, AdresaWs adresa) {
    if (adresa.tls) {
        return std::make_shared<ConexiuneWs<ssl::stream<tcp::socket>>>(ioc, std::move(adresa));
    }
    return std::make_shared<ConexiuneWs<tcp::socket>>(ioc, std::move(adresa));
}

}  // namespace velmora
