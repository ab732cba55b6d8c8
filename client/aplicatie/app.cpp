/*
 * Sets up the application's session and link. The constructor either restores a saved account and
 * token or opens the re-attach gate. Pornire then creates and starts the link with this object as
 * its host, and the host callbacks forward events to the shell and hand out the token under mu_.
 */
#include "client/aplicatie/app.hpp"

namespace velmora {

// When a saved session is found, the gate stays shut until something calls gataReatasarea.
App::App(std::vector<std::string> adrese, DepozitSecrete& depozit, std::string fisierSesiune,
         Timpi timpi)
    : adrese_(std::move(adrese)), timpi_(timpi), sesiune_(depozit, std::move(fisierSesiune)) {
    const SesiuneCitita s = sesiune_.citesteSesiunea();
    if (s.gasita) {
        // The first connection's re-attach step opens the gate.
        cont_ = s.utilizator;
        jeton_ = s.jeton;
        return;
    }
    gataReatasarea();
}

// The link goes first: its tasks may still call back into the fields below.
App::~App() { leg_.reset(); }

void App::Pornire(Coaja* ctx) {
    ctx_.store(ctx);
    leg_ = std::make_unique<Legatura>(adrese_, *this, timpi_);
    leg_->Porneste();
}

void App::Oprire(Coaja*) {}

void App::gataReatasarea() {
    // call_once runs Deschide only on the first call, from whichever thread makes it.
    std::call_once(reatasareO_, [this] { reatasare_.Deschide(); });
}

bool App::AsteaptaReatasarea(std::chrono::milliseconds termen) {
    return reatasare_.Asteapta(termen);
}

void App::Emite(const std::string& nume, const std::string& json) {
    // Events that arrive before Pornire has stored the shell are dropped.
    if (Coaja* c = ctx_.load()) c->Emite(nume, json);
}

std::string App::JetonCurent() {
    std::lock_guard<std::mutex> l(mu_);
    return jeton_;
}

// Clears both credentials under the lock, then forgets the saved session outside it.
void App::SesiuneRespinsa() {
    {
        std::lock_guard<std::mutex> l(mu_);
        jeton_.clear();
        cont_.clear();
    }
    sesiune_.uitaSesiuneaSalvata();
}

std::string App::Cont() {
    std::lock_guard<std::mutex> l(mu_);
    return cont_;
}

}  // namespace velmora
