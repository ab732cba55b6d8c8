#pragma once
// Office packages: a zip archive of XML parts, written whole or not at all.
#include <string>
#include <vector>

#include "comun/eroare.hpp"

namespace velmora {

struct parteZip {
    std::string nume;      // name inside the archive, "/" separators, no leading "/"
    std::string continut;  // the part's bytes
};

// Writes the parts, in order, as a Deflate zip with zero dates and no extra fields, through a
// temporary file beside `cale` that is then renamed over it. `cale` is already expanded.
Eroare scrieZip(const std::string& cale, const std::vector<parteZip>& parti);

}  // namespace velmora
