// Scaffolding until the readers land.
#include "client/cititoare/citeste_office.hpp"
#include "client/cititoare/citeste_pdf.hpp"

namespace velmora {

std::string CitesteOffice(const std::string&) { return "eroare: neimplementat"; }
std::string CitestePdf(const std::string&) { return "eroare: neimplementat"; }

}  // namespace velmora
