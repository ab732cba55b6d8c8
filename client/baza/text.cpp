#include "client/baza/text.hpp"

#include <cstddef>

namespace velmora {
namespace {

// Length in bytes of the white-space character at the start of `s`, 0 when there is none.
size_t spatiuLaInceput(std::string_view s) {
    if (s.empty()) return 0;
    auto b = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    const unsigned c = b(0);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
    if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;  // U+1680
    if (c == 0xE2 && b(1) == 0x80) {
        const unsigned d = b(2);  // U+2000..200A, 2028, 2029, 202F
        if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;
    }
    if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // U+205F
    if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
    return 0;
}

size_t spatiuLaSfarsit(std::string_view s) {
    for (size_t n = 1; n <= 3 && n <= s.size(); ++n) {
        if (spatiuLaInceput(s.substr(s.size() - n)) == n) return n;
    }
    return 0;
}

}  // namespace

std::string_view taieSpatii(std::string_view text) {
    while (size_t n = spatiuLaInceput(text)) text.remove_prefix(n);
    while (size_t n = spatiuLaSfarsit(text)) text.remove_suffix(n);
    return text;
}

}  // namespace velmora
