/*
 * Implements the credential-store interface over a std::map keyed by the pair (service, account),
 * for use in tests. Setting indisponibil makes every operation fail before the map is touched.
 * Looking up or deleting a pair that is not stored fails with "nu există".
 */
#pragma once
// A credential store in memory that records what it was asked and can be made to fail.
#include <map>
#include <string>
#include <utility>

#include "client/aplicatie/depozit_secrete.hpp"

namespace velmora {

class DepozitInMemorie : public DepozitSecrete {
public:
    // While true, every call returns "depozit indisponibil" and leaves intrari unchanged.
    bool indisponibil = false;
    // Public, so tests can seed secrets or inspect what was stored without going through the
    // interface.
    std::map<std::pair<std::string, std::string>, std::string> intrari;

    Eroare Pune(const std::string& s, const std::string& c, const std::string& secret) override {
        if (indisponibil) return Eroare::cu("depozit indisponibil");
        // Overwrites any secret already stored for the same pair.
        intrari[{s, c}] = secret;
        return {};
    }
    Sau<std::string> Ia(const std::string& s, const std::string& c) override {
        if (indisponibil) return {{}, Eroare::cu("depozit indisponibil")};
        const auto it = intrari.find({s, c});
        if (it == intrari.end()) return {{}, Eroare::cu("nu există")};
        return {it->second, {}};
    }
    Eroare Sterge(const std::string& s, const std::string& c) override {
        if (indisponibil) return Eroare::cu("depozit indisponibil");
        // erase returns how many entries it removed, 0 or 1, so deleting an absent pair is
        // reported as an error.
        return intrari.erase({s, c}) ? Eroare() : Eroare::cu("nu există");
    }
};

}  // namespace velmora
