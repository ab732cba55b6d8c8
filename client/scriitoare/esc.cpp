#include "client/scriitoare/esc.hpp"

#include <cstdint>

namespace velmora {
namespace {

constexpr std::string_view kInlocuire = "\xEF\xBF\xBD";  // U+FFFD

bool continuare(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the valid UTF-8 character at the start of `s` (whose first byte is not ASCII),
// 0 when the bytes are not valid UTF-8 there. Surrogates and overlong forms are invalid.
size_t caracterValid(std::string_view s) {
    auto b = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    unsigned c = b(0);
    if (c >= 0xC2 && c <= 0xDF) return continuare(b(1)) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        unsigned min = c == 0xE0 ? 0xA0 : 0x80;
        unsigned max = c == 0xED ? 0x9F : 0xBF;
        return b(1) >= min && b(1) <= max && continuare(b(2)) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        unsigned min = c == 0xF0 ? 0x90 : 0x80;
        unsigned max = c == 0xF4 ? 0x8F : 0xBF;
        return b(1) >= min && b(1) <= max && continuare(b(2)) && continuare(b(3)) ? 4 : 0;
    }
    return 0;
}

// Bytes copied as they are: printable ASCII other than the five markup characters.
bool simplu(unsigned char c) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\'' && c != '&' && c != '<' && c != '>';
}

}  // namespace

void adaugaEsc(std::string& iesire, std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        while (j < text.size() && simplu(static_cast<unsigned char>(text[j]))) ++j;
        iesire.append(text.data() + i, j - i);
        if (j == text.size()) break;
        i = j;
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '"':
                    iesire += "&#34;";
                    break;
                case '\'':
                    iesire += "&#39;";
                    break;
                case '&':
                    iesire += "&amp;";
                    break;
                case '<':
                    iesire += "&lt;";
                    break;
                case '>':
                    iesire += "&gt;";
                    break;
                case '\t':
                    iesire += "&#x9;";
                    break;
                case '\n':
                    iesire += "&#xA;";
                    break;
                case '\r':
                    iesire += "&#xD;";
                    break;
                default:
                    iesire += kInlocuire;
            }
            ++i;
            continue;
        }
        size_t n = caracterValid(text.substr(i));
        if (n == 0) {
            iesire += kInlocuire;
            ++i;
            continue;
        }
        std::string_view car = text.substr(i, n);
        // U+FFFE and U+FFFF are valid UTF-8 but not XML characters.
        if (car == "\xEF\xBF\xBE" || car == "\xEF\xBF\xBF")
            iesire += kInlocuire;
        else
            iesire += car;
        i += n;
    }
}

std::string esc(std::string_view text) {
    std::string iesire;
    iesire.reserve(text.size() + text.size() / 8);
    adaugaEsc(iesire, text);
    return iesire;
}

}  // namespace velmora
