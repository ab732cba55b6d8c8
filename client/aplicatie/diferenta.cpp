#include "client/aplicatie/diferenta.hpp"

#include <unordered_set>
#include <vector>

namespace velmora {
namespace {

constexpr size_t kLimitaDiff = 8000;

std::vector<std::string_view> linii(std::string_view text) {
    std::vector<std::string_view> r;
    size_t i = 0;
    while (true) {
        const size_t j = text.find('\n', i);
        if (j == std::string_view::npos) {
            r.push_back(text.substr(i));
            return r;
        }
        r.push_back(text.substr(i, j - i));
        i = j + 1;
    }
}

// Appends the lines of `din` that `alt` lacks, stopping the text (not the count) past the cut.
int64_t adaugaLipsa(std::string& diff, const std::vector<std::string_view>& din,
                    const std::unordered_set<std::string_view>& alt, std::string_view semn) {
    int64_t n = 0;
    for (const auto l : din) {
        if (alt.count(l)) continue;
        ++n;
        if (diff.size() > kLimitaDiff) continue;
        diff.append(semn);
        diff.append(l);
        diff.push_back('\n');
    }
    return n;
}

}  // namespace

Diferenta diferentaLocala(std::string_view vechi, std::string_view nou) {
    const auto liniiVechi = linii(vechi);
    const auto liniiNoi = linii(nou);
    const std::unordered_set<std::string_view> inVechi(liniiVechi.begin(), liniiVechi.end());
    const std::unordered_set<std::string_view> inNou(liniiNoi.begin(), liniiNoi.end());
    Diferenta d;
    d.sterse = adaugaLipsa(d.diff, liniiVechi, inNou, "- ");
    d.adaugate = adaugaLipsa(d.diff, liniiNoi, inVechi, "+ ");
    if (d.diff.size() > kLimitaDiff) {
        d.diff.resize(kLimitaDiff);
        d.diff.append("\n…(diff tăiat)");
    }
    if (d.diff.empty()) d.diff = "(fără modificări)";
    return d;
}

}  // namespace velmora
