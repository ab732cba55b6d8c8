// Scaffolding until the connection lands: the link answers every call as disconnected.
#include "client/legatura/legatura.hpp"

#include <mutex>

namespace velmora {

struct Legatura::Stare {
    std::vector<std::string> initiale;
    std::vector<std::string> adrese;
    GazdaLegatura& app;
    Timpi timpi;
    std::mutex mu;
};

Legatura::Legatura(std::vector<std::string> adrese, GazdaLegatura& app, Timpi timpi)
    : s_(new Stare{adrese, adrese, app, timpi, {}}) {}
Legatura::~Legatura() = default;

void Legatura::Porneste() {}

Sau<std::string> Legatura::Cheama(std::string_view, std::string_view) {
    return {{}, Eroare::cu("nu sunt conectat la server")};
}

Eroare Legatura::trimitePlic(std::string_view, std::string_view, std::string_view,
                             std::string_view) {
    return Eroare::cu("nu sunt conectat la server");
}

std::string Legatura::Activa() {
    std::lock_guard<std::mutex> l(s_->mu);
    return s_->adrese.empty() ? std::string() : s_->adrese.front();
}

bool Legatura::Conectat() { return false; }

const std::vector<std::string>& Legatura::AdreseInitiale() const { return s_->initiale; }

bool jetonRespins(const Eroare& e) {
    return e && e.text().find("trebuie să te conectezi") != std::string::npos;
}

}  // namespace velmora
