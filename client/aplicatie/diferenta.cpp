/*
 * Computes a line diff that compares sets of lines rather than sequences. Each text is split on
 * '\n' into views with precomputed hashes, and each side gets an open-addressing set of its
 * distinct lines. The lines of one side that are missing from the other side's set are appended
 * with "- " or "+ ". The counts cover every missing line, but the text stops growing past
 * kLimitaDiff and is finally cut to that length, with a marker appended.
 */
#include "client/aplicatie/diferenta.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace velmora {
namespace {

// A cap on the diff text, counted in bytes.
constexpr size_t kLimitaDiff = 8000;

struct Linie {
    std::string_view text;
    size_t hash;
};

// An empty text, or one ending in '\n', yields a final empty line: "a\nb\n" gives "a", "b" and "".
// The views point into the input, so the input must outlive the vector.
std::vector<Linie> linii(std::string_view text) {
    std::vector<Linie> r;
    r.reserve(text.size() / 32 + 1);
    const std::hash<std::string_view> h;
    size_t i = 0;
    while (true) {
        const size_t j = text.find('\n', i);
        const std::string_view l =
            text.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
        r.push_back({l, h(l)});
        if (j == std::string_view::npos) return r;
        i = j + 1;
    }
}

// The set of distinct lines of one text: open addressing over the line indexes, each hash
// computed once. Texts of hundreds of thousands of lines stay linear and cache-friendly.
class MultimeLinii {
public:
    explicit MultimeLinii(const std::vector<Linie>& l) : linii_(l) {
        // The table size is a power of two, at least twice the line count and at least 16, so `&
        // masca_` replaces a modulo and at least half the slots stay empty, which guarantees that
        // probes end. For example, 20 lines give 16→32→64 slots.
        size_t n = 16;
        while (n < l.size() * 2) n <<= 1;
        // Slots hold line index + 1, so 0 can mark an empty slot. The indexes are uint32_t.
        sloturi_.assign(n, 0);
        masca_ = n - 1;
        for (uint32_t i = 0; i < l.size(); ++i) adauga(i);
    }
    bool contine(const Linie& l) const {
        // Linear probing from the hash bucket, stopping at the first empty slot. The hash is
        // compared first so that text comparisons are rare.
        for (size_t p = l.hash & masca_;; p = (p + 1) & masca_) {
            const uint32_t s = sloturi_[p];
            if (s == 0) return false;
            const Linie& x = linii_[s - 1];
            if (x.hash == l.hash && x.text == l.text) return true;
        }
    }

private:
    void adauga(uint32_t i) {
        const Linie& l = linii_[i];
        for (size_t p = l.hash & masca_;; p = (p + 1) & masca_) {
            const uint32_t s = sloturi_[p];
            if (s == 0) {
                sloturi_[p] = i + 1;
                return;
            }
            const Linie& x = linii_[s - 1];
            // A repeated line is not stored again; only its first index stays in the table.
            if (x.hash == l.hash && x.text == l.text) return;
        }
    }
    const std::vector<Linie>& linii_;
    std::vector<uint32_t> sloturi_;
    size_t masca_ = 0;
};

// Appends the lines of `din` that `alt` lacks; past the cut only the count goes on.
int64_t adaugaLipsa(std::string& diff, const std::vector<Linie>& din, const MultimeLinii& alt,
                    std::string_view semn) {
    int64_t n = 0;
    for (const Linie& l : din) {
        if (alt.contine(l)) continue;
        ++n;
        // The size is checked before appending, so the text can overshoot the limit by one line.
        // diferentaLocala trims it afterwards, while n keeps counting every missing line.
        if (diff.size() > kLimitaDiff) continue;
        diff.append(semn);
        diff.append(l.text);
        diff.push_back('\n');
    }
    return n;
}

}  // namespace

Diferenta diferentaLocala(std::string_view vechi, std::string_view nou) {
    const auto liniiVechi = linii(vechi);
    const auto liniiNoi = linii(nou);
    const MultimeLinii inVechi(liniiVechi);
    const MultimeLinii inNou(liniiNoi);
    Diferenta d;
    // The deleted lines are appended before the added lines, so all "- " entries come first.
    d.sterse = adaugaLipsa(d.diff, liniiVechi, inNou, "- ");
    d.adaugate = adaugaLipsa(d.diff, liniiNoi, inVechi, "+ ");
    // Any overshoot is cut back to exactly kLimitaDiff bytes before the marker is appended.
    if (d.diff.size() > kLimitaDiff) {
        d.diff.resize(kLimitaDiff);
        d.diff.append("\n…(diff tăiat)");
    }
    // Identical texts, and texts that differ only in line order or repetition, get this
    // placeholder instead of empty text.
    if (d.diff.empty()) d.diff = "(fără modificări)";
    return d;
}

}  // namespace velmora
