#pragma once
// Peers and helpers for the link's tests: timings in milliseconds, free ports, a peer that
// accepts TCP and never upgrades.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/baza/timpi.hpp"

namespace velmora {

using namespace std::chrono_literals;

inline Timpi TimpiScurti() {
    Timpi t;
    t.poarta = 400ms;
    t.raspuns = 2000ms;
    t.scriere = 1000ms;
    t.ping = 200ms;
    t.termenPing = 500ms;
    t.pauza = 100ms;
    t.deschidere = 500ms;
    t.aprobare = 1000ms;
    return t;
}

inline void CurataProxy() {
    for (const char* n :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"}) {
        unsetenv(n);
    }
}

// A listening socket on 127.0.0.1 with a port chosen by the system.
inline int AscultaLocal(uint16_t& port, int rcvbuf = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (rcvbuf > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 16);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    return fd;
}

// A port where nothing listens: connections to it are refused at once.
inline uint16_t PortInchis() {
    uint16_t port = 0;
    ::close(AscultaLocal(port));
    return port;
}

// Accepts TCP connections and never answers on them.
class PeerTacut {
  public:
    PeerTacut() : fd_(AscultaLocal(port_)) {
        fir_ = std::thread([this] {
            for (;;) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) return;
                std::lock_guard<std::mutex> l(mu_);
                clienti_.push_back(c);
                ++acceptari_;
            }
        });
    }
    ~PeerTacut() {
        ::shutdown(fd_, SHUT_RDWR);
        fir_.join();
        ::close(fd_);
        for (int c : clienti_) ::close(c);
    }
    int Acceptari() const { return acceptari_; }
    std::string Adresa() const { return "http://127.0.0.1:" + std::to_string(port_); }

  private:
    uint16_t port_ = 0;
    int fd_;
    std::mutex mu_;
    std::vector<int> clienti_;
    std::atomic<int> acceptari_{0};
    std::thread fir_;
};

}  // namespace velmora
