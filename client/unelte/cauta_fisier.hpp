#pragma once
// `find_file`: finds files by name under the home folder and then the whole disk.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "client/baza/timpi.hpp"

namespace velmora {

// One hit: the path as walked, the entry's own size and modification time (links not followed).
struct gasit {
    std::string Cale;
    int64_t Octeti = 0;
    timespec Modificat{};
};

// Where and how long one search looks; the defaults are the real ones.
struct OptiuniCautare {
    std::vector<std::string> radacini;  // empty: `radacini()`
    std::chrono::milliseconds termen = Timpi{}.cautare;
};

// The search report for the agent (hits newest first), or the texts for no hits / no name.
std::string CautaFisier(std::string_view nume, int64_t max);
std::string CautaFisier(std::string_view nume, int64_t max, const OptiuniCautare& optiuni);

// Whether a file name matches the name (substring) or the shell-style pattern, any letter case.
bool potriveste(std::string_view numeFisier, std::string_view model);

// The home folder when it is known, then "/".
std::vector<std::string> radacini();

// A size for people: "512 B", "3 KB", "1.5 MB", "2.0 GB".
std::string marimeOm(int64_t octeti);

}  // namespace velmora
