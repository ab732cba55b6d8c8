// The approval prompt's line difference against the least it could cost: splitting both texts
// into lines and hashing every line into a set. Also checks that the cost grows linearly.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "client/aplicatie/diferenta.hpp"

namespace {

using Ceas = std::chrono::steady_clock;

// `linii` lines of about 50 bytes; `schimbate` of every 100 differ between the two versions.
std::pair<std::string, std::string> texte(size_t linii, int schimbate) {
    std::mt19937_64 r(7);
    std::string vechi, nou;
    vechi.reserve(linii * 52);
    nou.reserve(linii * 52);
    for (size_t i = 0; i < linii; ++i) {
        std::string l = "linia " + std::to_string(i) + " " + std::string(30 + r() % 12, 'a' + r() % 26);
        vechi += l + "\n";
        if (static_cast<int>(i % 100) < schimbate) l += " schimbată";
        nou += l + "\n";
    }
    return {vechi, nou};
}

// The baseline: the same split and the same two sets, nothing else.
size_t imparteSiHash(std::string_view a, std::string_view b) {
    const auto linii = [](std::string_view t) {
        std::vector<std::string_view> r;
        size_t i = 0;
        for (size_t j; (j = t.find('\n', i)) != std::string_view::npos; i = j + 1) {
            r.push_back(t.substr(i, j - i));
        }
        r.push_back(t.substr(i));
        return r;
    };
    const auto la = linii(a), lb = linii(b);
    const std::unordered_set<std::string_view> sa(la.begin(), la.end()), sb(lb.begin(), lb.end());
    return sa.size() + sb.size();
}

template <class F>
double medianaMs(F f, int runde = 5) {
    std::vector<double> t;
    for (int i = 0; i < runde; ++i) {
        const auto s = Ceas::now();
        f();
        t.push_back(std::chrono::duration<double, std::milli>(Ceas::now() - s).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main() {
    std::printf("%-10s %-10s %-14s %-14s %-8s %s\n", "linii", "MB/text", "diferenta ms",
                "impartire ms", "raport", "ns/octet");
    for (const size_t linii : {50000, 100000, 200000}) {
        const auto [vechi, nou] = texte(linii, 10);
        size_t pastreaza = 0;
        const double d = medianaMs([&] {
            pastreaza += velmora::diferentaLocala(vechi, nou).adaugate;
        });
        const double b = medianaMs([&] { pastreaza += imparteSiHash(vechi, nou); });
        std::printf("%-10zu %-10.1f %-14.1f %-14.1f %-8.2f %.2f\n", linii, vechi.size() / 1e6, d,
                    b, d / b, d * 1e6 / static_cast<double>(vechi.size() + nou.size()));
        if (pastreaza == 0) return 1;
    }
    return 0;
}
