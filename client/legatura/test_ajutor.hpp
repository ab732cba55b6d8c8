#pragma once
// Helpers for the link's tests: timings in milliseconds, free ports, an empty home folder.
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

// Sanitizer builds run several times slower; tests stretch the timers they depend on by this.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kFactorTimp = 5;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr int kFactorTimp = 3;
#else
inline constexpr int kFactorTimp = 1;
#endif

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

// Points HOME at an empty folder while it lives, so that the login shells of run_command
// start at once instead of running the user's profile.
class AcasaGoala {
  public:
    explicit AcasaGoala(const std::string& dosar) {
        if (const char* h = std::getenv("HOME")) vechi_ = h;
        setenv("HOME", dosar.c_str(), 1);
    }
    ~AcasaGoala() { setenv("HOME", vechi_.c_str(), 1); }
    AcasaGoala(const AcasaGoala&) = delete;
    AcasaGoala& operator=(const AcasaGoala&) = delete;

  private:
    std::string vechi_;
};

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

}  // namespace velmora
