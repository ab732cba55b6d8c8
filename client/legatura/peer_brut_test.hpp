#pragma once
// A WebSocket peer written by hand on a raw socket, so that a test can make it stop at any
// byte: in the middle of the upgrade answer, in the middle of a frame, or by no longer reading.
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/legatura/test_ajutor.hpp"

namespace velmora {

// The "101 Switching Protocols" answer to one upgrade request.
inline std::string RaspunsUpgrade(const std::string& cerere) {
    const std::string antet = "Sec-WebSocket-Key: ";
    const size_t i = cerere.find(antet);
    if (i == std::string::npos) return {};
    const size_t inceput = i + antet.size();
    const std::string cheie = cerere.substr(inceput, cerere.find("\r\n", inceput) - inceput) +
                              "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char h[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(cheie.data()), cheie.size(), h);
    unsigned char accept[64] = {};
    EVP_EncodeBlock(accept, h, SHA_DIGEST_LENGTH);
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
           "Upgrade\r\nSec-WebSocket-Accept: " +
           std::string(reinterpret_cast<char*>(accept)) + "\r\n\r\n";
}

class PeerBrut {
  public:
    enum class Oprire {
        InainteDeUpgrade,      // accepts TCP and never answers
        InRaspunsulDeUpgrade,  // sends half of the upgrade answer, then keeps silent
        InCadru,               // upgrades, sends half a text frame, reads and drops the rest
        InCadruFaraCitire,     // upgrades, sends half a text frame, never reads again
    };

    // `rcvbuf` > 0 makes the receive buffer small, so that a peer that stops reading stalls
    // the client's writes soon.
    explicit PeerBrut(Oprire fel, int rcvbuf = 0) : fel_(fel), fd_(AscultaLocal(port_, rcvbuf)) {
        fir_ = std::thread([this] {
            for (;;) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) return;
                std::lock_guard<std::mutex> l(mu_);
                clienti_.push_back(c);
                ++acceptari_;
                fire_.emplace_back([this, c] { serveste(c); });
            }
        });
    }
    ~PeerBrut() {
        ::shutdown(fd_, SHUT_RDWR);
        fir_.join();
        std::lock_guard<std::mutex> l(mu_);
        for (int c : clienti_) ::shutdown(c, SHUT_RDWR);
        for (auto& t : fire_) t.join();
        for (int c : clienti_) ::close(c);
        ::close(fd_);
    }
    PeerBrut(const PeerBrut&) = delete;
    PeerBrut& operator=(const PeerBrut&) = delete;

    std::string Adresa() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int Acceptari() const { return acceptari_; }
    // Connections that completed the upgrade.
    int Upgradate() const { return upgradate_; }

  private:
    void serveste(int c) {
        if (fel_ == Oprire::InainteDeUpgrade) return;
        std::string cerere;
        char b[4096];
        while (cerere.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::read(c, b, sizeof b);
            if (n <= 0) return;
            cerere.append(b, static_cast<size_t>(n));
        }
        const std::string raspuns = RaspunsUpgrade(cerere);
        if (fel_ == Oprire::InRaspunsulDeUpgrade) {
            scrie(c, raspuns.substr(0, raspuns.size() / 2));
            return;
        }
        scrie(c, raspuns);
        ++upgradate_;
        // An unmasked text frame announcing 100 bytes, of which only the first few ever come.
        std::string cadru = {'\x81', 100};
        cadru += R"({"fel":"r)";
        scrie(c, cadru);
        if (fel_ == Oprire::InCadruFaraCitire) return;
        while (::read(c, b, sizeof b) > 0) {
        }
    }
    static void scrie(int c, const std::string& s) { (void)!::write(c, s.data(), s.size()); }

    Oprire fel_;
    uint16_t port_ = 0;
    int fd_;
    std::mutex mu_;
    std::vector<int> clienti_;
    std::list<std::thread> fire_;
    std::atomic<int> acceptari_{0};
    std::atomic<int> upgradate_{0};
    std::thread fir_;
};

}  // namespace velmora
