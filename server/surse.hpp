#pragma once
// Knowledge sources of the stand-in service: per user, in memory. The client sends the texts
// it read; the service keeps only the fragment counts, which is all the page shows.
#include <boost/json/value.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "server/serviciu.hpp"

namespace velmora {

class Surse {
  public:
    explicit Surse(Serviciu& serviciu);
    ~Surse();
    // "Surse", "AdaugaSursa", "SchimbaSursa", "ComutaSursa", "StergeSursa".
    std::map<std::string, MetodaServer> Metode();
    // Fragments of the user's active sources.
    int64_t Fragmente(const std::string& utilizator) const;
    // Every user's sources as JSON, and back; `Importa` replaces them all.
    boost::json::value Exporta() const;
    Eroare Importa(const boost::json::value& v);

  private:
    struct Stare;
    std::unique_ptr<Stare> s_;
};

}  // namespace velmora
