#pragma once
// Conversations and the scripted agent of the stand-in service. A turn ("Trimite") streams
// conversation events to the user's connections; lines of the message written as
// "/unealta NAME {json}" make the agent ask the client to run that tool (see README.md).
#include <boost/json/value.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "server/serviciu.hpp"

namespace velmora {

class Nucleu;

class Agent {
  public:
    Agent(Serviciu& serviciu, Nucleu& nucleu);
    ~Agent();
    // The remote methods it answers, by name.
    std::map<std::string, MetodaServer> Metode();
    // Stops every running turn and waits for them.
    void Opreste();
    // Every conversation with its messages as JSON, and back; `Importa` replaces them all.
    // A turn that was running is not part of it: its conversation comes back idle.
    boost::json::value Exporta() const;
    Eroare Importa(const boost::json::value& v);

  private:
    struct Stare;
    std::unique_ptr<Stare> s_;
};

}  // namespace velmora
