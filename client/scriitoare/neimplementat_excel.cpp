// Scaffolding until the Excel writer lands.
#include "client/scriitoare/scrie_excel.hpp"

namespace velmora {

std::string ScrieExcel(const std::string&, std::string_view) { return "eroare: neimplementat"; }

}  // namespace velmora
