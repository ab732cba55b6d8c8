#pragma once
#include <string>
#include <vector>

namespace velmora {

struct FisierIndexat {
    std::string Cale;  // "cale"
    std::string Text;  // "text"
};

// A folder (or one file) turned into indexable texts.
std::vector<FisierIndexat> CitesteFolder(const std::string& cale);

// The list as JSON: an array of {"cale","text"} objects, or "null" when it is empty.
std::string ScrieFisiereIndexate(const std::vector<FisierIndexat>& fisiere);

}  // namespace velmora
