#pragma once
// The command line and the environment: the server address list is the whole configuration.
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The built-in list, used when VELMORA_SERVER is unset or empty. A deployment setting.
std::string_view AdreseImplicite();

struct Configurare {
    std::vector<std::string> adrese;
    // When >= 0 the process ends at once with this status, after printing `mesaj` (to standard
    // output for status 0, to standard error otherwise).
    int iesire = -1;
    std::string mesaj;
};

// `argumente` excludes the command's own name; `server` is VELMORA_SERVER (nullptr when unset).
Configurare CitesteConfigurarea(const std::vector<std::string>& argumente, const char* server);

// Splits at every ",", trims white space and drops empty pieces.
std::vector<std::string> imparteAdresele(std::string_view valoare);

}  // namespace velmora
