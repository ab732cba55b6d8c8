// The spreadsheet reader. A worksheet is parsed only up to the last row it contributes, so a
// huge sheet costs no more than its first rows.
#include <fmt/format.h>

#include <map>
#include <string>
#include <vector>

#include "client/cititoare/arhiva.hpp"
#include "client/cititoare/cititoare_interne.hpp"
#include "client/cititoare/text_cititor.hpp"
#include "client/cititoare/xml_flux.hpp"

namespace velmora {
namespace {

// A sheet's display name and the archive part that holds it.
struct foaie {
    std::string nume;
    std::string fisier;
};

// Collects the character data directly inside the element being captured.
class FluxCaptura : public FluxXml {
  protected:
    // Only character data directly inside the captured element is kept; text of nested elements is
    // left out.
    void text(std::string_view s) override {
        if (captura_ != 0 && adancime_ == captura_) tampon_.append(s);
    }
    void incepeCaptura() {
        captura_ = adancime_;
        tampon_.clear();
    }
    // Clearing captura_ stops later text from being appended once the element has closed.
    std::string ia() {
        captura_ = 0;
        return std::move(tampon_);
    }
    // Kept by the subclasses' start and end handlers, not by this class.
    int adancime_ = 0;  // of the element just started, the root being 1

  private:
    int captura_ = 0;
    std::string tampon_;
};

// "xl/sharedStrings.xml": root > si > t, and root > si > r > t.
class FluxSiruri : public FluxCaptura {
  public:
    std::vector<std::string> siruri;

  protected:
    // cale_ records element names at depths 1 to 4 so ancestors can be checked; deeper names are
    // not stored. si resets both texts, r resets its run text, and t captures at depth 3 or under
    // r at depth 4.
    void inceput(std::string_view nume, const char**) override {
        ++adancime_;
        if (adancime_ <= 4) cale_[adancime_ - 1] = nume;
        if (adancime_ == 2 && nume == "si") {
            t_.clear();
            r_.clear();
        } else if (adancime_ == 3 && cale_[1] == "si" && nume == "r") {
            tr_.clear();
        } else if (nume == "t" && cale_[1] == "si" &&
                   (adancime_ == 3 || (adancime_ == 4 && cale_[2] == "r"))) {
            incepeCaptura();
        }
    }
    void sfarsit(std::string_view nume) override {
        if (nume == "t" && cale_[1] == "si" && adancime_ == 3) {
            t_ = ia();
        } else if (nume == "t" && cale_[1] == "si" && adancime_ == 4 && cale_[2] == "r") {
            tr_ = ia();
        } else if (nume == "r" && adancime_ == 3 && cale_[1] == "si") {
            r_.append(tr_);
        } else if (nume == "si" && adancime_ == 2) {
            // A direct t wins; otherwise the runs are joined. For example, two runs "ri" and "ch"
            // give "rich". An empty si still pushes "", so shared string indices stay aligned.
            siruri.push_back(t_.empty() ? std::move(r_) : std::move(t_));
        }
        --adancime_;
    }

  private:
    std::string cale_[4];
    std::string t_, r_, tr_;
};

// "xl/workbook.xml": the sheet elements inside sheets.
class FluxRegistru : public FluxXml {
  public:
    struct intrare {
        std::string nume, id;
    };
    std::vector<intrare> foi;

  protected:
    void inceput(std::string_view nume, const char** atribute) override {
        ++adancime_;
        // inFoi_ is reset at every depth-2 element, so sheet entries count only as direct children
        // of sheets.
        if (adancime_ == 2) inFoi_ = nume == "sheets";
        if (adancime_ == 3 && inFoi_ && nume == "sheet") {
            const char* n = atribut(atribute, "name");
            const char* id = atribut(atribute, "id", true);
            // Missing attributes become empty strings. An empty id then finds no relationship and
            // falls back to a positional part name.
            foi.push_back({n ? n : "", id ? id : ""});
        }
    }
    void sfarsit(std::string_view) override { --adancime_; }

  private:
    int adancime_ = 0;
    bool inFoi_ = false;
};

// "xl/_rels/workbook.xml.rels": Relationship elements of the root, Id to Target.
class FluxRelatii : public FluxXml {
  public:
    std::map<std::string, std::string> tinte;

  protected:
    void inceput(std::string_view nume, const char** atribute) override {
        // Only direct children of the root count. emplace keeps the first Target when an Id
        // repeats.
        if (++adancime_ != 2 || nume != "Relationship") return;
        const char* id = atribut(atribute, "Id");
        const char* t = atribut(atribute, "Target");
        tinte.emplace(id ? id : "", t ? t : "");
    }
    void sfarsit(std::string_view) override { --adancime_; }

  private:
    int adancime_ = 0;
};

// Leading capital letters of a reference read in base 26; 0 when there are none. Saturates far
// beyond the last real column, which is harmless since rows are kept sparse.
size_t coloana(std::string_view ref) {
    size_t c = 0;
    for (const char ch : ref) {
        if (ch < 'A' || ch > 'Z') break;
        if (c < (size_t{1} << 40)) c = c * 26 + static_cast<size_t>(ch - 'A' + 1);
    }
    return c;
}

// A worksheet: root > sheetData > row > c > v, and c > is > t.
class FluxFoaie : public FluxCaptura {
  public:
    // Keeps a reference to the shared strings, which must outlive the flux; in citesteXlsx they
    // live for the whole call.
    explicit FluxFoaie(const std::vector<std::string>& siruri) : siruri_(siruri) {}
    std::vector<RandTabel> randuri;

  protected:
    // Nothing counts outside sheetData. row starts an empty row, and c records its r and t
    // attributes and clears the cell's values. v, or t inside is, opens a capture.
    void inceput(std::string_view nume, const char** atribute) override {
        ++adancime_;
        if (adancime_ <= 6) cale_[adancime_ - 1] = nume;
        if (adancime_ < 3 || cale_[1] != "sheetData") return;
        if (adancime_ == 3 && nume == "row") {
            rand_ = {};
        } else if (adancime_ == 4 && cale_[2] == "row" && nume == "c") {
            const char* r = atribut(atribute, "r");
            const char* t = atribut(atribute, "t");
            ref_ = r ? r : "";
            tip_ = t ? t : "";
            v_.clear();
            is_.clear();
        } else if (inCelula() && ((adancime_ == 5 && nume == "v") ||
                                  (adancime_ == 6 && nume == "t" && cale_[4] == "is"))) {
            incepeCaptura();
        }
    }

    void sfarsit(std::string_view nume) override {
        if (adancime_ >= 3 && cale_[1] == "sheetData") {
            if (inCelula() && adancime_ == 5 && nume == "v") {
                v_ = ia();
            } else if (inCelula() && adancime_ == 6 && nume == "t" && cale_[4] == "is") {
                is_ = ia();
            } else if (adancime_ == 4 && nume == "c" && cale_[2] == "row") {
                adaugaCelula();
            } else if (adancime_ == 3 && nume == "row") {
                randuri.push_back(std::move(rand_));
                // After kRanduriFoaie rows opreste() ends parsing, so later rows, even malformed
                // ones, are never read.
                if (randuri.size() >= kRanduriFoaie) opreste();
            }
        }
        --adancime_;
    }

  private:
    bool inCelula() const {
        return adancime_ >= 5 && cale_[1] == "sheetData" && cale_[2] == "row" && cale_[3] == "c";
    }

    void adaugaCelula() {
        std::string text = std::move(v_);
        if (tip_ == "s") {
            // A shared index is used only if it is a non-negative integer inside the list;
            // otherwise the raw value stays. With five strings, "7", "-1" and "x" all print as
            // written.
            const auto i = intreg(text);
            if (i && *i >= 0 && static_cast<uint64_t>(*i) < siruri_.size()) {
                text = siruri_[static_cast<size_t>(*i)];
            }
        } else if (tip_ == "inlineStr") {
            text = std::move(is_);
        }
        const size_t c = coloana(ref_);
        // A cell without column letters is appended after the row's last cell; otherwise it goes
        // to its column, which keeps out-of-order cells in place.
        if (c == 0) {
            rand_.adauga(std::move(text));
        } else {
            rand_.pune(c, std::move(text));
        }
    }

    const std::vector<std::string>& siruri_;
    std::string cale_[6];
    RandTabel rand_;
    std::string ref_, tip_, v_, is_;
};

// Feeds a whole part to `flux`. False when the part is missing or unreadable; a decoding
// fault is left in the flux's state, with what was decoded before it.
bool citestePartea(Arhiva& a, std::string_view nume, FluxXml& flux, Eroare& buget) {
    // The callback returns false once the flux is no longer in the Continua state, which stops
    // inflating the part early.
    const Eroare e = a.Curge(
        nume, [&](std::string_view b) { return flux.Hraneste(b) == FluxXml::Stare::Continua; });
    if (e) {
        // Only an exceeded budget is reported upward; other stream errors just mean the part is
        // skipped.
        if (a.BugetDepasit()) buget = e;
        return false;
    }
    // The final empty feed lets the flux finish the document it has buffered.
    flux.Hraneste({}, true);
    return true;
}

std::vector<foaie> foile(Arhiva& a, Eroare& buget) {
    std::vector<foaie> foi;
    FluxRegistru registru;
    if (citestePartea(a, "xl/workbook.xml", registru, buget)) {
        FluxRelatii relatii;
        // A missing relationships part is ignored, and every sheet then falls back to its
        // positional name.
        citestePartea(a, "xl/_rels/workbook.xml.rels", relatii, buget);
        for (size_t j = 0; j < registru.foi.size(); ++j) {
            std::string tinta;
            if (auto it = relatii.tinte.find(registru.foi[j].id); it != relatii.tinte.end()) {
                tinta = it->second;
                // Targets may be absolute, as in "/xl/worksheets/prima.xml", or relative to xl/.
                // Both forms reduce to a path under "xl/".
                if (tinta.rfind("/xl/", 0) == 0) tinta.erase(0, 4);
            } else {
                // Without a relationship the part is guessed from position: the second sheet, with
                // id rId9, becomes "worksheets/sheet2.xml".
                tinta = fmt::format("worksheets/sheet{}.xml", j + 1);
            }
            if (tinta.rfind("xl/", 0) == 0) tinta.erase(0, 3);
            foi.push_back({registru.foi[j].nume, "xl/" + tinta});
        }
    }
    // With no workbook, or no sheets listed, a single default sheet is tried.
    if (foi.empty()) foi.push_back({"Foaia1", "xl/worksheets/sheet1.xml"});
    return foi;
}

}  // namespace

std::string citesteXlsx(const std::string& cale) {
    auto a = Arhiva::Deschide(cale);
    if (a.eroare) return "nu pot deschide fișierul: " + a.eroare.text();
    Eroare buget;
    FluxSiruri siruri;
    // Missing or malformed shared strings are discarded entirely, so "s" cells then show their raw
    // indices.
    if (!citestePartea(a.valoare, "xl/sharedStrings.xml", siruri, buget) ||
        siruri.stare() == FluxXml::Stare::Defect) {
        siruri.siruri.clear();
    }
    std::vector<foaie> foi = foile(a.valoare, buget);
    std::string iesire;
    for (const foaie& f : foi) {
        // Stops at the first exceeded budget or once the output is full.
        if (buget || plin(iesire)) break;
        FluxFoaie flux(siruri.siruri);
        const Eroare e = a.valoare.Curge(f.fisier, [&](std::string_view b) {
            return flux.Hraneste(b) == FluxXml::Stare::Continua;
        });
        if (e) {
            if (a.valoare.BugetDepasit()) buget = e;
            // A sheet whose part is missing or unreadable is skipped with no heading.
            continue;
        }
        // A sheet with malformed XML is dropped entirely, even the rows read before the fault.
        if (flux.Hraneste({}, true) == FluxXml::Stare::Defect) continue;
        iesire.append("## Foaia: ").append(f.nume).append("\n");
        scrieTabel(iesire, flux.randuri, kLimitaIesire);
        iesire.append("\n\n");
    }
    // An exceeded budget replaces all text gathered so far with an error.
    if (buget) return "eroare: " + buget.text();
    return incheieCitirea(std::move(iesire), "(registru gol)");
}

}  // namespace velmora
