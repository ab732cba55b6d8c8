#pragma once
// Accounts and sessions of the stand-in service, in memory. Passwords are kept only as salted
// PBKDF2-HMAC-SHA256 hashes; tokens are random.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "comun/eroare.hpp"

namespace velmora {

struct Profil {
    std::string nume;
    std::string cineSunt;
    std::string ceFac;
    std::string reguli;
};

class Conturi {
  public:
    bool AreConturi() const;
    // The new account's token; an error when the name is taken or a field is unusable.
    Sau<std::string> Inregistreaza(const std::string& utilizator, const std::string& parola,
                                   const Profil& profil);
    // A new token for a correct name and password.
    Sau<std::string> Autentifica(const std::string& utilizator, const std::string& parola);
    Eroare SchimbaParola(const std::string& utilizator, const std::string& veche,
                         const std::string& noua);
    // The user name of a live token.
    std::optional<std::string> Sesiune(const std::string& jeton) const;
    void Deconecteaza(const std::string& jeton);

    std::optional<Profil> CitesteProfil(const std::string& utilizator) const;
    void SalveazaProfil(const std::string& utilizator, const Profil& p);

  private:
    struct Cont {
        std::string sare;
        std::string hash;
        Profil profil;
    };
    std::string jetonNou(const std::string& utilizator);  // under mu_

    mutable std::mutex mu_;
    std::map<std::string, Cont> conturi_;
    std::map<std::string, std::string> sesiuni_;  // token to user name
};

// Random bytes as lower-case hex.
std::string HexAleator(size_t octeti);

}  // namespace velmora
