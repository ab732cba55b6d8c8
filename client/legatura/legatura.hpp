#pragma once
// The server link: one WebSocket connection kept open for the life of the process.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/baza/timpi.hpp"
#include "client/legatura/gazda.hpp"
#include "comun/eroare.hpp"
#include "comun/plic.hpp"

namespace velmora {

class Legatura {
  public:
    // Largest incoming message; a longer one ends the connection.
    static constexpr size_t kLimitaMesaj = 64u << 20;

    Legatura(std::vector<std::string> adrese, GazdaLegatura& app, Timpi timpi = {});
    // Stops the connection task and joins every task of the link.
    ~Legatura();
    Legatura(const Legatura&) = delete;
    Legatura& operator=(const Legatura&) = delete;

    // Starts the connection task and returns at once.
    void Porneste();

    // A remote call. `arg` is the raw JSON argument ("" for none). The result is the answer's
    // raw "date" ("" when the answer carried none).
    Sau<std::string> Cheama(std::string_view metoda, std::string_view arg = {});

    // Sends one envelope.
    Eroare trimitePlic(std::string_view fel, std::string_view id, std::string_view date,
                       std::string_view er);

    // Carries out one "cere_unealta" envelope and sends its "rezultat" on the connection that
    // is open when it starts; when that one is lost meanwhile, the answer is dropped.
    void executaCerere(const Plic& plic);

    std::string Activa();
    bool Conectat();
    // Remote calls registered and not yet ended.
    size_t ApeluriInAsteptare();

    // Addresses configured at start-up, in their original order.
    const std::vector<std::string>& AdreseInitiale() const;

  private:
    // The number of the current (or last) connection.
    uint64_t generatie();
    static constexpr uint64_t kOricare = ~uint64_t{0};
    // Sends only on connection number `generatie` (kOricare: whichever is open).
    Eroare trimitePlicPe(uint64_t generatie, std::string_view fel, std::string_view id,
                         std::string_view date, std::string_view er);
    // Answers on connection number `generatie`, the one the request came on.
    void executaCererePe(uint64_t generatie, const Plic& plic);

    struct Stare;
    GazdaLegatura& app_;
    std::unique_ptr<Stare> s_;
};

// True when the server rejected the session token.
bool jetonRespins(const Eroare& e);

}  // namespace velmora
