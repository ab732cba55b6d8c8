#pragma once
// The server link: one WebSocket connection kept open for the life of the process.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/baza/timpi.hpp"
#include "client/legatura/gazda.hpp"
#include "comun/eroare.hpp"

namespace velmora {

class Legatura {
public:
    Legatura(std::vector<std::string> adrese, GazdaLegatura& app, Timpi timpi = {});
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

    std::string Activa();
    bool Conectat();

    // Addresses configured at start-up, in their original order.
    const std::vector<std::string>& AdreseInitiale() const;

private:
    struct Stare;
    std::unique_ptr<Stare> s_;
};

// True when the server rejected the session token.
bool jetonRespins(const Eroare& e);

}  // namespace velmora
