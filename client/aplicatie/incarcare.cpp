// Upload of a file for the agent and the server's images for the page.
#include "client/aplicatie/app.hpp"
#include "client/unelte/schimburi_http.hpp"

namespace velmora {

std::string App::TrimiteFisier(const std::string& cale) {
    return TrimiteFisierLa(cale, leg_ ? leg_->Activa() : std::string(), JetonCurent(), timpi_);
}

std::string App::ImagineServer(const std::string& adresa) {
    std::vector<std::string> acceptate;
    if (leg_) {
        acceptate.push_back(leg_->Activa());
        const std::vector<std::string>& initiale = leg_->AdreseInitiale();
        acceptate.insert(acceptate.end(), initiale.begin(), initiale.end());
    } else {
        acceptate = adrese_;
    }
    return ImagineDeLa(adresa, acceptate, timpi_);
}

}  // namespace velmora
