// Scaffolding until the local tools land.
#include "client/unelte/citeste_folder.hpp"
#include "client/unelte/executa_local.hpp"

namespace velmora {

std::string ExecutaLocal(std::string_view unealta, std::string_view) {
    return "unealtă necunoscută: " + std::string(unealta);
}
std::string CitesteVechi(std::string_view) { return {}; }
std::vector<FisierIndexat> CitesteFolder(const std::string&) { return {}; }
std::string ScrieFisiereIndexate(const std::vector<FisierIndexat>&) { return "null"; }

}  // namespace velmora
