/*
 * Writes bytes as a JSON string literal and repairs UTF-8, both built on lungimeSecventa, which
 * measures one well-formed UTF-8 sequence. Bytes from 0x80 up are copied only as whole valid
 * sequences. Each byte that starts no valid sequence becomes U+FFFD, and the scan moves on by one
 * byte. ASCII is escaped for JSON in ScrieTextJson and copied unchanged in Utf8Valid.
 */
#include "comun/json_text.hpp"

#include <cstdint>

namespace velmora {
namespace {

// The UTF-8 encoding of U+FFFD.
constexpr std::string_view kInlocuire = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `i`, or 0 when the bytes there are not one.
size_t lungimeSecventa(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t c = b(i);
    if (c < 0x80) return 1;
    const auto urmeaza = [&](size_t k, uint8_t lo, uint8_t hi) {
        return k < s.size() && b(k) >= lo && b(k) <= hi;
    };
    // C0 and C1 are refused as lead bytes because they could only encode overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) return urmeaza(i + 1, 0x80, 0xBF) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // After E0 the second byte must be A0 or more, which forbids overlong three-byte forms.
        // After ED it must be 9F or less, which refuses the surrogates U+D800 to U+DFFF.
        const uint8_t lo = c == 0xE0 ? 0xA0 : 0x80;
        const uint8_t hi = c == 0xED ? 0x9F : 0xBF;
        return urmeaza(i + 1, lo, hi) && urmeaza(i + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // After F0 the second byte must be 90 or more (no overlong forms), and after F4 it must be
        // 8F or less (nothing above U+10FFFF). Lead bytes above F4 fall through and return 0.
        const uint8_t lo = c == 0xF0 ? 0x90 : 0x80;
        const uint8_t hi = c == 0xF4 ? 0x8F : 0xBF;
        return urmeaza(i + 1, lo, hi) && urmeaza(i + 2, 0x80, 0xBF) && urmeaza(i + 3, 0x80, 0xBF)
                   ? 4
                   : 0;
    }
    return 0;
}

}  // namespace

void ScrieTextJson(std::string& iesire, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Reserves only the minimum, the text plus its two quotes; escapes and replacements grow the
    // string further.
    iesire.reserve(iesire.size() + text.size() + 2);
    iesire.push_back('"');
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const size_t n = lungimeSecventa(text, i);
            // "a\xff" gives a followed by EF BF BD. A lead byte cut off at the end, such as a
            // final \xc3, also becomes one replacement.
            if (n == 0) {
                iesire.append(kInlocuire);
                ++i;
            } else {
                iesire.append(text.substr(i, n));
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"': iesire.append("\\\""); break;
            case '\\': iesire.append("\\\\"); break;
            case '\n': iesire.append("\\n"); break;
            case '\r': iesire.append("\\r"); break;
            case '\t': iesire.append("\\t"); break;
            default:
                if (c < 0x20) {
                    iesire.append("\\u00");
                    iesire.push_back(kHex[c >> 4]);
                    iesire.push_back(kHex[c & 0xF]);
                } else {
                    iesire.push_back(static_cast<char>(c));
                }
        }
        ++i;
    }
    iesire.push_back('"');
}

std::string TextJson(std::string_view text) {
    std::string s;
    ScrieTextJson(s, text);
    return s;
}

std::string Utf8Valid(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t n = lungimeSecventa(text, i);
        if (n == 0) {
            s.append(kInlocuire);
            ++i;
        } else {
            s.append(text.substr(i, n));
            i += n;
        }
    }
    return s;
}

}  // namespace velmora
