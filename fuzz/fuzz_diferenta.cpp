// The change shown before a write: the input is split at its first NUL byte into the old and the
// new text, and the result is compared with a plain set-based computation of the same rule.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/aplicatie/diferenta.hpp"
#include "fuzz/verifica.hpp"

namespace {

using namespace velmora;

// Splits at every newline and keeps the piece after the last one. For example, "a\n" gives {"a",
// ""}, and an empty text gives one empty line.
std::vector<std::string_view> linii(std::string_view t) {
    std::vector<std::string_view> r;
    for (size_t i = 0;;) {
        const size_t j = t.find('\n', i);
        r.push_back(t.substr(i, j == std::string_view::npos ? j : j - i));
        if (j == std::string_view::npos) return r;
        i = j + 1;
    }
}

// This is the reference rule. An old line counts as removed only when no new line equals it, and
// the reverse for added lines. Order is kept and each repeat counts again. The text is cut to 8000
// bytes before the mark is appended.
Diferenta simplu(std::string_view vechi, std::string_view nou) {
    const auto a = linii(vechi), b = linii(nou);
    const std::set<std::string_view> inA(a.begin(), a.end()), inB(b.begin(), b.end());
    Diferenta d;
    for (auto l : a) {
        if (inB.count(l)) continue;
        d.diff += "- " + std::string(l) + "\n";
        ++d.sterse;
    }
    for (auto l : b) {
        if (inA.count(l)) continue;
        d.diff += "+ " + std::string(l) + "\n";
        ++d.adaugate;
    }
    if (d.diff.size() > 8000) d.diff = d.diff.substr(0, 8000) + "\n…(diff tăiat)";
    if (d.diff.empty()) d.diff = "(fără modificări)";
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* date, size_t marime) {
    const std::string_view intrare(reinterpret_cast<const char*>(date), marime);
    // When there is no NUL byte, the whole input is the old text and the new text is empty.
    const size_t nul = intrare.find('\0');
    const std::string_view vechi = intrare.substr(0, nul);
    const std::string_view nou =
        nul == std::string_view::npos ? std::string_view() : intrare.substr(nul + 1);

    const Diferenta d = diferentaLocala(vechi, nou);
    const Diferenta asteptat = simplu(vechi, nou);
    VERIFICA(d.diff == asteptat.diff);
    VERIFICA(d.adaugate == asteptat.adaugate && d.sterse == asteptat.sterse);

    // Swapping the two sides must swap the added and removed counts.
    const Diferenta invers = diferentaLocala(nou, vechi);
    VERIFICA(invers.adaugate == d.sterse && invers.sterse == d.adaugate);

    // Every line of a text is in that text's own set, so comparing it with itself must give no
    // lines and the no-change text.
    const Diferenta acelasi = diferentaLocala(vechi, vechi);
    VERIFICA(acelasi.diff == "(fără modificări)" && acelasi.adaugate == 0 && acelasi.sterse == 0);
    return 0;
}
