// The Word reader walks "word/document.xml" as a stream and writes as it goes, so a fault in
// the XML keeps everything written before it, and a long document stops being parsed once the
// output is past the cut.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/cititoare/arhiva.hpp"
#include "client/cititoare/cititoare_interne.hpp"
#include "client/cititoare/text_cititor.hpp"
#include "client/cititoare/xml_flux.hpp"

namespace velmora {
namespace {

// Turns Word's XML events into Markdown-like text appended to the caller's string: paragraphs
// build up in paragraf_, and table cells gather into rows written once the outermost table ends.
class FluxWord : public FluxXml {
  public:
    explicit FluxWord(std::string& iesire) : iesire_(iesire) {}

  protected:
    void inceput(std::string_view nume, const char** atribute) override {
        // inText_ counts depth inside a "t" element, so nested elements only move the counter.
        if (inText_ > 0) {
            ++inText_;  // the text element is read whole: nothing inside it counts
            return;
        }
        if (nume == "t") {
            inText_ = 1;
        } else if (nume == "br") {
            paragraf_.push_back(' ');
        } else if (nume == "tab") {
            paragraf_.push_back('\t');
        } else if (nume == "pStyle") {
            const char* v = atribut(atribute, "val");
            stil_ = v ? v : "";
        } else if (nume == "tbl") {
            ++adancime_;
            randuri_.clear();
        } else if (nume == "tr") {
            rand_ = {};
        } else if (nume == "tc") {
            rand_.adauga({});
            inCelula_ = true;
        }
    }

    void sfarsit(std::string_view nume) override {
        if (inText_ > 0) {
            --inText_;
            return;
        }
        if (nume == "tc") {
            inCelula_ = false;
        } else if (nume == "tr") {
            // The row stays current until the next one starts, as a nested table may show.
            if (rand_.lungime > 0) randuri_.push_back(rand_);
        } else if (nume == "tbl") {
            // Only the outermost table is written, when it closes, with the output cut as its
            // limit.
            if (adancime_ == 1) {
                scrieTabel(iesire_, randuri_, kLimitaIesire);
                iesire_.append("\n\n");
            }
            --adancime_;
        } else if (nume == "p") {
            incheieParagraful();
        }
        // Once the output is past the cut, opreste is called; citesteDocx's callback stops the
        // stream when Hraneste no longer returns Continua.
        if (plin(iesire_)) opreste();
    }

    void text(std::string_view s) override {
        // Only text directly inside "t" is kept.
        if (inText_ == 1) paragraf_.append(s);
    }

  private:
    void incheieParagraful() {
        const std::string text(taieSpatii(paragraf_));
        paragraf_.clear();
        std::string stil;
        // The style is taken and cleared for each paragraph, empty ones included, so it never
        // carries over.
        stil.swap(stil_);
        if (text.empty()) return;
        // Inside a table, text goes to the current row's last cell with no separator; text outside
        // any cell is dropped.
        if (adancime_ != 0) {
            if (inCelula_ && !rand_.celule.empty()) rand_.celule.back().second.append(text);
            return;
        }
        if (stil.rfind("Heading", 0) == 0 || stil.rfind("Titlu", 0) == 0) {
            // Skipping the letters of "HeadingTitlu " leaves the number: "Heading2" gives 2 and
            // three '#'; no number gives two, and the count stops at 6.
            const size_t i = stil.find_first_not_of("HeadingTitlu ");
            const int64_t n = intreg(i == std::string::npos ? "" : stil.substr(i)).value_or(0);
            const auto semne =
                static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(n, 1) + 1, 6));
            iesire_.append(semne, '#');
            iesire_.append(" ").append(text).append("\n\n");
        } else if (stil == "Title") {
            iesire_.append("# ").append(text).append("\n\n");
        } else {
            iesire_.append(text).append("\n\n");
        }
    }

    std::string& iesire_;
    std::string paragraf_;
    std::string stil_;
    int inText_ = 0;
    int64_t adancime_ = 0;
    std::vector<RandTabel> randuri_;
    RandTabel rand_;
    bool inCelula_ = false;
};

}  // namespace

std::string citesteDocx(const std::string& cale) {
    auto a = Arhiva::Deschide(cale);
    if (a.eroare) return "nu pot deschide fișierul: " + a.eroare.text();
    std::string iesire;
    FluxWord flux(iesire);
    const Eroare e = a.valoare.Curge("word/document.xml", [&](std::string_view b) {
        return flux.Hraneste(b) == FluxXml::Stare::Continua;
    });
    // A budget failure gets its own message; any other Curge error, such as a missing part, is
    // reported as missing content.
    if (e && a.valoare.BugetDepasit()) return "eroare: " + e.text();
    if (e) return "nu găsesc conținutul documentului: " + e.text();
    // A last empty feed with the final flag ends the parse, also after an early stop, before the
    // placeholder for empty output is applied.
    flux.Hraneste({}, true);
    return incheieCitirea(std::move(iesire), "(document gol)");
}

}  // namespace velmora
