#pragma once
// Accounts and sessions of the stand-in service, in memory. Passwords are kept only as salted
// PBKDF2-HMAC-SHA256 hashes; tokens are random and kept only as SHA-256 hashes, so that a saved
// state holds no secret a reader could replay.
#include <boost/json/value.hpp>
#include <chrono>
#include <cstdint>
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
    // Tokens older than `durata` are refused; zero keeps them for the service's whole life.
    void SeteazaDurata(std::chrono::milliseconds durata);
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

    // Accounts and live sessions as JSON, and back; `Importa` replaces everything.
    boost::json::value Exporta() const;
    Eroare Importa(const boost::json::value& v);

  private:
    struct Cont {
        std::string sare;
        std::string hash;
        Profil profil;
    };
    struct Sesiune_ {
        std::string utilizator;
        int64_t creataMs = 0;  // wall clock, so that the age survives a restart
    };
    std::string jetonNou(const std::string& utilizator);  // under mu_
    bool expirata(const Sesiune_& s) const;               // under mu_

    mutable std::mutex mu_;
    std::map<std::string, Cont> conturi_;
    std::map<std::string, Sesiune_> sesiuni_;  // by the token's SHA-256, hex
    std::chrono::milliseconds durata_{0};
};

// Random bytes as lower-case hex.
std::string HexAleator(size_t octeti);
// Bytes as lower-case hex, and back (nullopt for text that is not hex).
std::string Hex(const std::string& octeti);
std::optional<std::string> DinHex(const std::string& hex);

}  // namespace velmora
