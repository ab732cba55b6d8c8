// Scaffolding until the Word and PowerPoint writers land.
#include "client/scriitoare/scrie_powerpoint.hpp"
#include "client/scriitoare/scrie_word.hpp"

namespace velmora {

std::string ScrieWord(const std::string&, const std::string&, bool) {
    return "eroare: neimplementat";
}
std::string ScriePowerPoint(const std::string&, std::string_view) {
    return "eroare: neimplementat";
}

}  // namespace velmora
