/*
 * Returns short text unchanged; longer text keeps its first kLimitaIesire bytes plus the cut
 * marker.
 */
#include "client/baza/limita_iesire.hpp"

namespace velmora {

std::string limitaIesire(std::string text) {
    if (text.size() <= kLimitaIesire) return text;
    text.resize(kLimitaIesire);
    text.append("\n…(tăiat)");
    return text;
}

}  // namespace velmora
