// Scaffolding until folder indexing lands.
#include "client/unelte/citeste_folder.hpp"

namespace velmora {

std::vector<FisierIndexat> CitesteFolder(const std::string&) { return {}; }
std::string ScrieFisiereIndexate(const std::vector<FisierIndexat>&) { return "null"; }

}  // namespace velmora
