#include "client/cititoare/text_cititor.hpp"

#include <algorithm>
#include <limits>

namespace velmora {
namespace {

// Length of the white-space character that starts at `i`, 0 when there is none.
size_t spatiuLa(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return k < s.size() ? static_cast<uint8_t>(s[k]) : 0; };
    const uint8_t c = b(i);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (c == 0xC2 && (b(i + 1) == 0x85 || b(i + 1) == 0xA0)) return 2;
    if (c == 0xE1 && b(i + 1) == 0x9A && b(i + 2) == 0x80) return 3;  // U+1680
    if (c == 0xE2 && b(i + 1) == 0x80) {
        const uint8_t d = b(i + 2);
        if (d <= 0x8A || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;  // U+2000..200A, 2028,
    }                                                                    // 2029, 202F
    if (c == 0xE2 && b(i + 1) == 0x81 && b(i + 2) == 0x9F) return 3;     // U+205F
    if (c == 0xE3 && b(i + 1) == 0x80 && b(i + 2) == 0x80) return 3;     // U+3000
    return 0;
}

// Length of the white-space character that ends just before `j`, 0 when there is none.
size_t spatiuInainte(std::string_view s, size_t j) {
    for (size_t n = 1; n <= 3 && n <= j; ++n) {
        if (spatiuLa(s, j - n) == n) return n;
    }
    return 0;
}

bool randPlin(const RandTabel& r) {
    return std::any_of(r.celule.begin(), r.celule.end(),
                       [](const auto& c) { return !taieSpatii(c.second).empty(); });
}

void scrieCelula(std::string& iesire, std::string_view text) {
    iesire.push_back(' ');
    for (const char c : text) {
        if (c == '|') {
            iesire.append("\\|");
        } else {
            iesire.push_back(c == '\n' ? ' ' : c);
        }
    }
    iesire.append(" |");
}

}  // namespace

std::string_view taieSpatii(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t n = spatiuLa(text, i);
        if (n == 0) break;
        i += n;
    }
    size_t j = text.size();
    while (j > i) {
        const size_t n = spatiuInainte(text, j);
        if (n == 0) break;
        j -= n;
    }
    return text.substr(i, j - i);
}

std::optional<int64_t> intreg(std::string_view text) {
    bool negativ = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negativ = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    uint64_t v = 0;
    const uint64_t max = negativ ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto d = static_cast<uint64_t>(c - '0');
        if (v > (max - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    if (negativ)
        return v == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min()
                                        : -static_cast<int64_t>(v);
    return static_cast<int64_t>(v);
}

void RandTabel::pune(size_t coloana, std::string text) {
    if (coloana > lungime) {
        lungime = coloana;
        celule.emplace_back(coloana, std::move(text));
        return;
    }
    auto it = std::lower_bound(celule.begin(), celule.end(), coloana,
                               [](const auto& c, size_t k) { return c.first < k; });
    if (it != celule.end() && it->first == coloana) {
        it->second = std::move(text);
    } else {
        celule.emplace(it, coloana, std::move(text));
    }
}

void scrieTabel(std::string& iesire, const std::vector<RandTabel>& randuri, size_t limita) {
    size_t latime = 0;
    bool gol = true;
    for (const auto& r : randuri) {
        if (!randPlin(r)) continue;
        gol = false;
        latime = std::max(latime, r.lungime);
    }
    if (gol) {
        iesire.append("(gol)");
        return;
    }
    bool primul = true;
    for (const auto& r : randuri) {
        if (iesire.size() > limita) return;
        if (!randPlin(r)) continue;
        iesire.push_back('|');
        auto c = r.celule.begin();
        for (size_t k = 1; k <= latime; ++k) {
            if (c != r.celule.end() && c->first == k) {
                scrieCelula(iesire, c->second);
                ++c;
            } else {
                iesire.append("  |");
            }
            if (iesire.size() > limita) return;
        }
        iesire.push_back('\n');
        if (primul) {
            primul = false;
            iesire.push_back('|');
            for (size_t k = 0; k < latime && iesire.size() <= limita; ++k) iesire.append("---|");
            iesire.push_back('\n');
        }
    }
}

std::string tabelMD(const std::vector<std::vector<std::string>>& randuri) {
    std::vector<RandTabel> r(randuri.size());
    for (size_t i = 0; i < randuri.size(); ++i) {
        for (const auto& c : randuri[i]) r[i].adauga(c);
    }
    std::string iesire;
    scrieTabel(iesire, r, std::numeric_limits<size_t>::max());
    return iesire;
}

}  // namespace velmora
