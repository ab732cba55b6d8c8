// Scaffolding until upload and server images land.
#include "client/aplicatie/app.hpp"

namespace velmora {

std::string App::TrimiteFisier(const std::string&) { return "eroare: neimplementat"; }
std::string App::ImagineServer(const std::string&) { return {}; }

}  // namespace velmora
