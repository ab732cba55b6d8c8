#pragma once
// The session kept between runs: the credential store first, a private file as fallback.
#include <string>

#include "client/aplicatie/depozit_secrete.hpp"

namespace velmora {

struct SesiuneCitita {
    std::string utilizator;
    std::string jeton;
    bool gasita = false;
};

class Sesiune {
public:
    // `fisier` is the fallback file's path ("" when there is none).
    Sesiune(DepozitSecrete& depozit, std::string fisier);

    void salveazaSesiunea(const std::string& utilizator, const std::string& jeton);
    SesiuneCitita citesteSesiunea();
    void uitaSesiuneaSalvata();

    const std::string& Fisier() const { return fisier_; }

private:
    DepozitSecrete& depozit_;
    std::string fisier_;
};

// The user's configuration folder + "Velmora/sesiune.json", or "" when it cannot be determined.
std::string fisierSesiune();

}  // namespace velmora
