#pragma once
// The body shared by the three reader targets: whatever the package holds, the reader answers
// with one text of bounded size and never writes anything.
#include <cstdint>
#include <string>
#include <string_view>

#include "client/baza/limita_iesire.hpp"
#include "client/cititoare/citeste_office.hpp"
#include "fuzz/pachet.hpp"

namespace velmora::fuzz {

inline void citestePachet(const uint8_t* date, size_t marime, const std::string& fisier) {
    const std::string cale =
        scriePachet(std::string_view(reinterpret_cast<const char*>(date), marime), fisier);
    const std::string text = CitesteOffice(cale);
    VERIFICA(!text.empty());
    // The cut keeps 40000 bytes and adds its 12-byte mark.
    VERIFICA(text.size() <= kLimitaIesire + 12);
}

}  // namespace velmora::fuzz
