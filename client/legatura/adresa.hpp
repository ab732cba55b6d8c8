#pragma once
// Server base addresses turned into the WebSocket address of the agent endpoint.
#include <cstdint>
#include <string>
#include <string_view>

#include "comun/eroare.hpp"

namespace velmora {

// Trailing "/" removed, "http://" becomes "ws://" and "https://" "wss://", then "/agent" appended
// after whatever path the address has.
std::string AdresaAgent(std::string adresa);

// The parts of a "ws://" or "wss://" address that the opening needs.
struct AdresaWs {
    bool tls = false;
    std::string gazda;  // host name or IP address, without brackets
    uint16_t port = 0;
    std::string antet;  // the Host header: host, and the port when it is not the default
    std::string tinta;  // path and query of the upgrade request
    std::string text;   // the whole address, for error texts
};

Sau<AdresaWs> CitesteAdresaWs(std::string_view adresa);

}  // namespace velmora
