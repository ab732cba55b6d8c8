// The presentation reader: the text runs of each slide's shapes, and the speaker notes.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "client/cititoare/arhiva.hpp"
#include "client/cititoare/cititoare_interne.hpp"
#include "client/cititoare/text_cititor.hpp"
#include "client/cititoare/xml_flux.hpp"

namespace velmora {
namespace {

// A notes part is named by swapping the slide prefix and keeping the suffix:
// "ppt/slides/slide10.xml" becomes "ppt/notesSlides/notesSlide10.xml".
constexpr std::string_view kSlide = "ppt/slides/slide";
constexpr std::string_view kNote = "ppt/notesSlides/notesSlide";

// The runs on root > cSld > spTree > sp > txBody > p > r > t, one text per run.
class FluxSlide : public FluxXml {
  public:
    std::vector<std::string> texte;

  protected:
    // adancime_ counts every open element, while potrivit_ advances only when the parent is
    // matched and the name is the next step. Depth 2 must be "cSld" and depth 8 "t". A grpSp at
    // depth 4 is not "sp", so nothing under it matches.
    void inceput(std::string_view nume, const char**) override {
        static constexpr std::array<std::string_view, 7> kCale = {"cSld", "spTree", "sp", "txBody",
                                                                  "p",    "r",      "t"};
        ++adancime_;
        // Depth 1 is the root, whatever its name; below it the names must follow the path.
        if (adancime_ == 1) {
            potrivit_ = 1;
        } else if (potrivit_ == adancime_ - 1 && adancime_ <= 8 && nume == kCale[adancime_ - 2]) {
            potrivit_ = adancime_;
            if (adancime_ == 7) run_.clear();
            if (adancime_ == 8) t_.clear();
        }
    }
    // Closing a matched t hands its text to the current run, and closing a matched r pushes that
    // run as one text. Lowering potrivit_ to the parent's depth lets the next sibling sp or p
    // match again.
    void sfarsit(std::string_view) override {
        if (potrivit_ == adancime_) {
            if (adancime_ == 8) run_ = std::move(t_);
            if (adancime_ == 7) texte.push_back(std::move(run_));
            --potrivit_;
        }
        --adancime_;
    }
    void text(std::string_view s) override {
        // Only character data directly inside a matched t is kept.
        if (potrivit_ == 8 && adancime_ == 8) t_.append(s);
    }

  private:
    int adancime_ = 0;
    int potrivit_ = 0;  // depth of the deepest open element that is on the path
    std::string run_, t_;
};

// The decimal digits of the name, in order, without leading zeros.
std::string numar(std::string_view nume) {
    std::string n;
    for (const char c : nume) {
        if (c >= '0' && c <= '9' && !(n.empty() && c == '0')) n.push_back(c);
    }
    return n;
}

// For digit strings without leading zeros, a shorter string is the smaller number, so "2" sorts
// before "10".
bool maiMic(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace

std::string citestePptx(const std::string& cale) {
    auto a = Arhiva::Deschide(cale);
    if (a.eroare) return "nu pot deschide fișierul: " + a.eroare.text();
    Arhiva& arhiva = a.valoare;
    std::vector<std::pair<std::string, std::string>> slideuri;  // (number, name)
    for (std::string& n : arhiva.Nume()) {
        // The name must start with the slide prefix and end in ".xml", so
        // "ppt/slides/_rels/slide1.xml.rels" is left out.
        if (n.size() >= kSlide.size() + 4 && n.rfind(kSlide, 0) == 0 &&
            n.compare(n.size() - 4, 4, ".xml") == 0) {
            std::string k = numar(n);
            slideuri.emplace_back(std::move(k), std::move(n));
        }
    }
    // stable_sort keeps archive order among names with equal numbers.
    std::stable_sort(slideuri.begin(), slideuri.end(),
                     [](const auto& x, const auto& y) { return maiMic(x.first, y.first); });

    std::string iesire;
    // A missing or unreadable part returns false with no error. Only an exceeded inflation budget
    // becomes an error, and that aborts the whole presentation. Malformed XML still returns true,
    // so such a slide keeps its heading.
    const auto citeste = [&](const std::string& nume, FluxSlide& flux) -> Sau<bool> {
        const Eroare e = arhiva.Curge(
            nume, [&](std::string_view b) { return flux.Hraneste(b) == FluxXml::Stare::Continua; });
        if (e) return {false, arhiva.BugetDepasit() ? e : Eroare{}};
        flux.Hraneste({}, true);
        return {true, {}};
    };
    // Stops before the next slide once plin(iesire) holds.
    for (size_t k = 0; k < slideuri.size() && !plin(iesire); ++k) {
        const std::string& nume = slideuri[k].second;
        FluxSlide slide;
        const Sau<bool> s = citeste(nume, slide);
        if (s.eroare) return "eroare: " + s.eroare.text();
        if (!s.valoare) continue;
        // The heading counts positions in sorted order, not the number in the file name.
        iesire.append(fmt::format("## Slide {}\n", k + 1));
        for (const std::string& t : slide.texte) {
            // Whitespace-only runs are skipped; others are written untrimmed, one per line.
            if (!taieSpatii(t).empty()) iesire.append(t).append("\n");
        }
        FluxSlide note;
        const Sau<bool> n = citeste(std::string(kNote) + nume.substr(kSlide.size()), note);
        if (n.eroare) return "eroare: " + n.eroare.text();
        if (n.valoare) {
            // Note runs are joined with single spaces and the whole is trimmed once, so " nota"
            // and "a " give "nota a".
            std::string unit;
            for (size_t i = 0; i < note.texte.size(); ++i) {
                if (i) unit.push_back(' ');
                unit.append(note.texte[i]);
            }
            const std::string_view t = taieSpatii(unit);
            if (!t.empty()) iesire.append("_Note vorbitor:_ ").append(t).append("\n");
        }
        iesire.append("\n");
    }
    return incheieCitirea(std::move(iesire), "(prezentare goală)");
}

}  // namespace velmora
