// Scaffolding until the knowledge-source operations land.
#include "client/aplicatie/app.hpp"

namespace velmora {
namespace {
// Has the same text as the account stubs; each file defines its own internal constant.
const Eroare kNeimplementat = Eroare::cu("neimplementat");
}

// The page sees no sources. Every change to a source and both pickers fail with kNeimplementat.
json::value App::Surse() { return json::array{}; }
Sau<json::value> App::AdaugaSursa(const std::string&, const std::string&, const std::string&,
                                  const std::string&, const std::string&) {
    return {{}, kNeimplementat};
}
Eroare App::ReindexeazaSursa(const std::string&) { return kNeimplementat; }
Eroare App::SchimbaSursa(const std::string&, const std::string&, const std::string&) {
    return kNeimplementat;
}
Eroare App::ComutaSursa(const std::string&, bool) { return kNeimplementat; }
Eroare App::StergeSursa(const std::string&) { return kNeimplementat; }
Sau<std::string> App::AlegeFisier() { return {{}, kNeimplementat}; }
Sau<std::string> App::AlegeFolder() { return {{}, kNeimplementat}; }
// The path is ignored and nothing opens.
void App::DeschideInEditor(const std::string&) {}

}  // namespace velmora
