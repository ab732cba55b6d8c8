// Scaffolding until the PowerPoint writer lands.
#include "client/scriitoare/scrie_powerpoint.hpp"

namespace velmora {

std::string ScriePowerPoint(const std::string&, std::string_view) {
    return "eroare: neimplementat";
}

}  // namespace velmora
