/*
 * Tells whether a name is one of the fixed local tools.
 */
#include "comun/unelte_locale.hpp"

#include <algorithm>

namespace velmora {

bool EsteUnealtaLocala(std::string_view nume) {
    return std::find(kUnelteLocale.begin(), kUnelteLocale.end(), nume) != kUnelteLocale.end();
}

}  // namespace velmora
