/*
 * Parses whole decimal numbers and builds Markdown pipe tables from rows of cells. RandTabel keeps
 * only the cells that were set, sorted by column, and pune preserves that order. scrieTabel first
 * measures the filled rows, then writes each one padded to the widest, with a separator after the
 * first, checking the output size as it goes. tabelMD turns dense rows into RandTabel through
 * adauga and writes them with no size limit.
 */
#include "client/cititoare/text_cititor.hpp"

#include <algorithm>
#include <limits>

namespace velmora {
namespace {

// A row whose every cell is blank after taieSpatii is neither written nor counted for the table's
// width.
bool randPlin(const RandTabel& r) {
    return std::any_of(r.celule.begin(), r.celule.end(),
                       [](const auto& c) { return !taieSpatii(c.second).empty(); });
}

// Escaping pipes and turning newlines into spaces keeps each cell inside its own column and row.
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

std::optional<int64_t> intreg(std::string_view text) {
    bool negativ = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negativ = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    uint64_t v = 0;
    // The bound for a negative number is one higher: -9223372036854775808 fits, but
    // 9223372036854775808 does not.
    const uint64_t max = negativ ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto d = static_cast<uint64_t>(c - '0');
        // v * 10 + d would pass max exactly when v exceeds (max - d) / 10, so this test runs
        // before multiplying and nothing wraps.
        if (v > (max - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    // 2^63 cannot be negated as an int64_t, so it maps straight to the minimum.
    if (negativ)
        return v == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min()
                                        : -static_cast<int64_t>(v);
    return static_cast<int64_t>(v);
}

void RandTabel::pune(size_t coloana, std::string text) {
    // Every stored column is at most lungime, so a higher column goes at the end and the order
    // holds without a search.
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
        // Example: rows {a,b}, {} and {c} give "| a | b |", "|---|---|" and "| c |  |" on three
        // lines, and the empty row is skipped.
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
