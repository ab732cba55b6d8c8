#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

struct Diferenta {
    std::string diff;
    int64_t adaugate = 0;
    int64_t sterse = 0;
};

// What a write would change, line by line: lines of the old text found nowhere in the new one
// ("- "), then lines of the new text found nowhere in the old one ("+ "). Position and repetition
// are not compared, so moved lines show nothing.
Diferenta diferentaLocala(std::string_view vechi, std::string_view nou);

}  // namespace velmora
