#pragma once
// The service's state and methods, apart from the network: accounts, the sessions of the
// connections, settings and (in agent.cpp) conversations with their scripted agent.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "server/conturi.hpp"
#include "server/serviciu.hpp"

namespace velmora {

class Agent;
class Surse;

class Nucleu {
  public:
    explicit Nucleu(Serviciu& serviciu);
    ~Nucleu();

    // Runs a method; unknown names are an error.
    Sau<std::string> Executa(const ApelServer& apel);
    void InregistreazaMetoda(const std::string& nume, MetodaServer metoda);

    std::string UtilizatorConexiunii(uint64_t conexiune) const;
    void ConexiuneInchisa(uint64_t conexiune);
    // Connections signed in as `utilizator`.
    std::vector<uint64_t> ConexiunileLui(const std::string& utilizator) const;

    void SeteazaAdresa(const std::string& adresa);
    // From now on every change is written to `fisier` (atomically: a temporary file renamed
    // over it); what the file holds, when it exists, is loaded first.
    Eroare FolosesteFisierulDeStare(const std::string& fisier);
    // Writes the state when a file is in use and something changed since the last write.
    void Persista();
    // True when the connection was signed in with a token that is no longer live; the
    // connection then acts for nobody.
    bool SesiuneExpirata(uint64_t conexiune);
    // Ends the agent's running turns; called before the network stops.
    void Opreste();
    Conturi& conturi() { return conturi_; }

  private:
    void metodeCont();
    void leaga(uint64_t conexiune, const std::string& utilizator, const std::string& jeton);
    Sau<std::string> stareaCurenta(const std::string& utilizator) const;
    Eroare scrie();  // Persista, with the outcome

    Serviciu& serviciu_;
    Conturi conturi_;
    std::unique_ptr<Agent> agent_;
    std::unique_ptr<Surse> surse_;

    mutable std::mutex mu_;
    std::map<std::string, MetodaServer> metode_;
    struct Legare {
        std::string utilizator;
        std::string jeton;
    };
    std::map<uint64_t, Legare> conexiuni_;
    std::map<std::string, std::string> setari_;
    std::string adresa_;

    std::mutex muFisier_;  // one write at a time, so an older state never lands last
    std::string fisier_;
    std::string scris_;  // the text last written
};

}  // namespace velmora
