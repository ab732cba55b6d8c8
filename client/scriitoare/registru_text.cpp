/*
 * UTF-8 text helpers built on one decoder. urmator reads one code point at a time. On any invalid
 * or truncated sequence it returns -1 after moving a single byte, so every loop over it advances
 * and ends. caractereXml and faraMajuscule re-encode each decoded point, substituting U+FFFD for
 * invalid bytes, and in the XML case also for characters XML forbids. numarCaractere and
 * lungimeUtf16 only count decoding steps.
 */
#include "client/scriitoare/registru_text.hpp"

#include <cstdint>

namespace velmora {
namespace {

constexpr char32_t kInlocuire = 0xFFFD;

// Decodes the character at `i` and moves past it; an invalid sequence gives -1 and moves one
// byte.
int64_t urmator(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    size_t n = 0;
    char32_t cp = 0, minim = 0;
    // Lead bytes 0x80–0xC1 and 0xF5 and up are rejected at once: they are either continuation
    // bytes or can only start overlong or out-of-range sequences.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 1, cp = b0 & 0x1F, minim = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 2, cp = b0 & 0x0F, minim = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 3, cp = b0 & 0x07, minim = 0x10000;
    } else {
        ++i;
        return -1;
    }
    // The sequence needs bytes i through i+n. A lead byte too close to the end, such as a lone
    // 0xC3 as the last byte, is one invalid byte.
    if (i + n >= s.size()) {
        ++i;
        return -1;
    }
    for (size_t k = 1; k <= n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), points above U+10FFFF such as
    // F4 90 80 80, and surrogates.
    if (cp < minim || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return -1;
    }
    i += n + 1;
    return cp;
}

void adaugaUtf8(std::string& o, char32_t cp) {
    if (cp < 0x80) {
        o += static_cast<char>(cp);
    } else if (cp < 0x800) {
        o += static_cast<char>(0xC0 | (cp >> 6));
        o += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        o += static_cast<char>(0xE0 | (cp >> 12));
        o += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        o += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        o += static_cast<char>(0xF0 | (cp >> 18));
        o += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        o += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        o += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool inXml(int64_t cp) {
    if (cp < 0) return false;
    // Of the C0 controls, XML allows only tab, line feed and carriage return.
    if (cp < 0x20) return cp == '\t' || cp == '\n' || cp == '\r';
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    return cp != 0xFFFE && cp != 0xFFFF;
}

// Lowers case by fixed ranges. Latin-1 capitals move by 0x20, except × (U+00D7). Latin Extended-A
// pairs set the low bit or step up from an odd code, e.g. Ă U+0102 → ă U+0103. Ș U+0218 → ș
// U+0219. Ÿ U+0178 maps back into Latin-1 as ÿ U+00FF. U+03A2 is skipped because it is unassigned.
char32_t litereMici(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c < 0xC0) return c;
    if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;
    if (c >= 0x100 && c <= 0x137) return c | 1;
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
    if (c >= 0x14A && c <= 0x177) return c | 1;
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
    if (c >= 0x218 && c <= 0x21B) return c | 1;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    return c;
}

}  // namespace

std::string caractereXml(std::string_view text) {
    std::string o;
    o.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const int64_t cp = urmator(text, i);
        // Valid XML characters pass unchanged; invalid bytes and forbidden characters both become
        // U+FFFD.
        adaugaUtf8(o, inXml(cp) ? static_cast<char32_t>(cp) : kInlocuire);
    }
    return o;
}

size_t numarCaractere(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++n) urmator(text, i);
    return n;
}

size_t lungimeUtf16(std::string_view text) {
    size_t n = 0;
    // An invalid byte gives -1 and counts as one unit, like any point below U+10000; supplementary
    // points count two.
    for (size_t i = 0; i < text.size();) n += urmator(text, i) >= 0x10000 ? 2 : 1;
    return n;
}

std::string faraMajuscule(std::string_view text) {
    std::string o;
    o.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const int64_t cp = urmator(text, i);
        adaugaUtf8(o, cp < 0 ? kInlocuire : litereMici(static_cast<char32_t>(cp)));
    }
    return o;
}

}  // namespace velmora
