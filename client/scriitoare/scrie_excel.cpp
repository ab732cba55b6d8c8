/*
 * Implements the Excel writing tool. decodeaza validates the argument JSON and collects the
 * requested sheets and cells as views into that text. ScrieExcel then checks the extension and
 * creates missing folders. After that, modCelule edits an existing or new workbook cell by cell,
 * or modNou builds a new workbook from rows. Each value is decoded only when it is written, then
 * handed to seteazaCelula. FoaieCeruta and CelulaCeruta hold string_views, so the argument text
 * must outlive the Cerere. Every outcome, failures included, comes back as a message string.
 */
#include "client/scriitoare/scrie_excel.hpp"

#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "client/baza/extinde.hpp"
#include "client/baza/text.hpp"
#include "client/scriitoare/cale_document.hpp"
#include "client/scriitoare/registru.hpp"
#include "client/scriitoare/registru_celula.hpp"
#include "client/scriitoare/registru_text.hpp"
#include "comun/json_brut.hpp"

namespace velmora {
namespace {

namespace json = boost::json;

// The argument text is validated once and then read in place: a tree of a large workbook's
// values would cost more memory than the workbook's own XML.

Eroare verificaJson(std::string_view text) {
    // Passing only the check without the flag is reported as a number that does not fit a double;
    // failing both is reported as invalid JSON.
    if (JsonValid(text, true)) return {};
    if (JsonValid(text)) return Eroare::cu("un număr nu încape într-un număr real de 64 de biți");
    return Eroare::cu("nu este JSON valid");
}

bool spatiu(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

size_t sariSpatiu(std::string_view s, size_t i) {
    while (i < s.size() && spatiu(s[i])) ++i;
    return i;
}

// Calls `f` with each element of the raw array `lista`.
template <class F>
void elemente(std::string_view lista, F&& f) {
    // Position 1 skips the '['. The walk trusts the text to be valid JSON, as verificaJson has
    // checked, and finds each element's end with SfarsitValoareJson.
    size_t i = sariSpatiu(lista, 1);
    while (i < lista.size() && lista[i] != ']') {
        const size_t sfarsit = SfarsitValoareJson(lista, i);
        f(lista.substr(i, sfarsit - i));
        i = sariSpatiu(lista, sfarsit);
        if (i < lista.size() && lista[i] == ',') i = sariSpatiu(lista, i + 1);
    }
}

// Calls `f` with each key (raw, with its quotes) and value of the raw object `obiect`.
template <class F>
void membri(std::string_view obiect, F&& f) {
    size_t i = sariSpatiu(obiect, 1);
    while (i < obiect.size() && obiect[i] == '"') {
        const size_t sfarsitCheie = SfarsitValoareJson(obiect, i);
        const std::string_view cheie = obiect.substr(i, sfarsitCheie - i);
        i = sariSpatiu(obiect, sfarsitCheie);
        // Steps over the ':' and the spaces after it.
        i = sariSpatiu(obiect, i + 1);  // ':'
        const size_t sfarsit = SfarsitValoareJson(obiect, i);
        f(cheie, obiect.substr(i, sfarsit - i));
        i = sariSpatiu(obiect, sfarsit);
        if (i < obiect.size() && obiect[i] == ',') i = sariSpatiu(obiect, i + 1);
    }
}

// Without backslashes the quotes are just stripped. Escaped text goes through DecodeazaText, and a
// decoding failure gives the empty string.
std::string textBrut(std::string_view brut) {
    if (brut.find('\\') == std::string_view::npos)
        return std::string(brut.substr(1, brut.size() - 2));
    return DecodeazaText(brut).value_or(std::string());
}

// ASCII-only case folding; texts of different lengths never compare equal.
bool egaleFaraMajuscule(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto mic = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        return mic(x) == mic(y);
    });
}

// The raw member `cheie`: an exact match first, else the last one that differs only in letter
// case; empty when missing.
std::string_view membru(std::string_view obiect, std::string_view cheie) {
    // A raw JSON value is never empty, so an empty view means the key was absent. With keys "Cell"
    // and "cell", asking for "cell" gives the exact one. With only "CELL" and "Cell", the later
    // "Cell" wins.
    std::string_view exact, aproape;
    membri(obiect, [&](std::string_view k, std::string_view v) {
        const std::string nume = textBrut(k);
        if (nume == cheie) {
            exact = v;
        } else if (egaleFaraMajuscule(nume, cheie)) {
            aproape = v;
        }
    });
    return exact.empty() ? aproape : exact;
}

std::string numeTip(std::string_view brut) {
    // Only the first character is read; a digit or '-' falls to the default, "număr".
    switch (brut.front()) {
        case 'n':
            return "null";
        case 't':
        case 'f':
            return "valoare logică";
        case '"':
            return "text";
        case '[':
            return "listă";
        case '{':
            return "obiect";
        default:
            return "număr";
    }
}

Eroare tipGresit(const std::string& unde, std::string_view asteptat, std::string_view brut) {
    return Eroare::cu(unde + ": se aștepta " + std::string(asteptat) + ", nu " + numeTip(brut));
}

// Missing and JSON null are treated alike by every reader below.
bool gol(std::string_view brut) {
    return brut.empty() || brut.front() == 'n';
}

// A text member; missing or null leaves it empty.
Eroare text(std::string_view obiect, std::string_view cheie, const std::string& unde,
            std::string& valoare) {
    const std::string_view v = membru(obiect, cheie);
    if (gol(v)) return {};
    if (v.front() != '"') return tipGresit(unde + "." + std::string(cheie), "text", v);
    valoare = textBrut(v);
    return {};
}

// A list member (raw); missing or null gives the empty view.
Sau<std::string_view> lista(std::string_view obiect, std::string_view cheie,
                            const std::string& unde) {
    const std::string_view v = membru(obiect, cheie);
    if (gol(v)) return {{}, {}};
    // The key is appended without a separator, so callers pass a prefix ending in "." or an empty
    // one at top level.
    if (v.front() != '[') return {{}, tipGresit(unde + std::string(cheie), "o listă", v)};
    return {v, {}};
}

struct FoaieCeruta {
    std::string nume;
    // Points into the argument text; empty when the request gave no rows.
    std::string_view randuri;  // raw list, empty when there is none
};

struct CelulaCeruta {
    std::string foaie;
    std::string celula;
    std::string_view valoare;  // raw, empty when missing
};

struct Cerere {
    std::vector<FoaieCeruta> foi;
    std::vector<CelulaCeruta> celule;
};

// After the first error, later elements are skipped, though the walk itself goes on to the end. A
// null entry still adds an unnamed sheet, so indices in later messages follow list positions. Only
// the shape of `rows` is checked here: each row must be a list or null. Cell values are checked
// when written.
Eroare citesteFoi(std::string_view foi, Cerere& cerere) {
    Eroare eroare;
    elemente(foi, [&](std::string_view brut) {
        if (eroare) return;
        const std::string unde = "sheets[" + std::to_string(cerere.foi.size()) + "]";
        FoaieCeruta f;
        if (!gol(brut)) {
            if (brut.front() != '{') {
                eroare = tipGresit(unde, "un obiect", brut);
                return;
            }
            if ((eroare = text(brut, "name", unde, f.nume))) return;
            auto randuri = lista(brut, "rows", unde + ".");
            if ((eroare = randuri.eroare)) return;
            f.randuri = randuri.valoare;
            size_t r = 0;
            if (!f.randuri.empty()) {
                elemente(f.randuri, [&](std::string_view rand) {
                    if (!eroare && !gol(rand) && rand.front() != '[') {
                        eroare =
                            tipGresit(unde + ".rows[" + std::to_string(r) + "]", "o listă", rand);
                    }
                    ++r;
                });
            }
        }
        cerere.foi.push_back(std::move(f));
    });
    return eroare;
}

// A null entry adds a cell with an empty sheet, reference and value, keeping later indices aligned
// with the list.
Eroare citesteCelule(std::string_view celule, Cerere& cerere) {
    Eroare eroare;
    elemente(celule, [&](std::string_view brut) {
        if (eroare) return;
        const std::string unde = "cells[" + std::to_string(cerere.celule.size()) + "]";
        CelulaCeruta c;
        if (!gol(brut)) {
            if (brut.front() != '{') {
                eroare = tipGresit(unde, "un obiect", brut);
                return;
            }
            if ((eroare = text(brut, "sheet", unde, c.foaie))) return;
            if ((eroare = text(brut, "cell", unde, c.celula))) return;
            c.valoare = membru(brut, "value");
        }
        cerere.celule.push_back(std::move(c));
    });
    return eroare;
}

// A top-level null gives an empty request, which ScrieExcel then rejects as having neither list.
// Both lists are type-checked before either is walked.
Sau<Cerere> decodeaza(std::string_view argumente) {
    if (Eroare e = verificaJson(argumente)) return {{}, e};
    const size_t i = sariSpatiu(argumente, 0);
    const std::string_view v = argumente.substr(i, SfarsitValoareJson(argumente, i) - i);
    Cerere cerere;
    if (gol(v)) return {std::move(cerere), {}};
    if (v.front() != '{') return {{}, tipGresit("argumentele", "un obiect", v)};
    auto foi = lista(v, "sheets", "");
    if (!foi) return {{}, foi.eroare};
    auto celule = lista(v, "cells", "");
    if (!celule) return {{}, celule.eroare};
    if (!foi.valoare.empty()) {
        if (Eroare e = citesteFoi(foi.valoare, cerere)) return {{}, e};
    }
    if (!celule.valoare.empty()) {
        if (Eroare e = citesteCelule(celule.valoare, cerere)) return {{}, e};
    }
    return {std::move(cerere), {}};
}

// One value of the arguments, decoded: scalars directly, arrays and objects through a small
// tree in `memorie`. Its default text form is written recursively, so deep nesting is refused
// below the depth that the arguments as a whole may reach.
Sau<json::value> valoare(std::string_view brut, json::monotonic_resource& memorie) {
    if (gol(brut)) return {nullptr, {}};
    switch (brut.front()) {
        case 't':
            return {true, {}};
        case 'f':
            return {false, {}};
        case '"':
            // Without escapes, the string is built straight from the bytes between the quotes.
            if (brut.find('\\') == std::string_view::npos) {
                return {json::value(json::string_view(brut.data() + 1, brut.size() - 2), &memorie),
                        {}};
            }
            return {json::value(textBrut(brut), &memorie), {}};
        case '[':
        case '{': {
            json::parse_options o;
            // Invalid UTF-8 is accepted here, so such bytes become part of the value instead of
            // failing the parse.
            o.allow_invalid_utf8 = true;
            o.max_depth = 500;
            json::error_code ec;
            json::value v =
                json::parse(json::string_view(brut.data(), brut.size()), ec, &memorie, o);
            if (ec) return {nullptr, Eroare::cu("valoarea are peste 500 de niveluri")};
            return {std::move(v), {}};
        }
        default: {
            double x = 0;
            // verificaJson has already refused numbers that do not fit a double. Integers become
            // doubles too, so 8 arrives as 8.0.
            std::from_chars(brut.data(), brut.data() + brut.size(), x);
            return {x, {}};
        }
    }
}

// Every missing folder on the way to `cale`'s parent, one level at a time so that each gets
// 0755 before the mask.
Eroare creeazaDosare(const std::string& cale) {
    const size_t ultim = cale.rfind('/');
    if (ultim == std::string::npos || ultim == 0) return {};
    // Walks each '/' from the second character up to the last one, so "/a/b/c.xlsx" makes "/a" and
    // then "/a/b". A path with no folder part, or directly under the root, needs nothing.
    for (size_t p = cale.find('/', 1); p != std::string::npos && p <= ultim;
         p = cale.find('/', p + 1)) {
        const std::string dosar = cale.substr(0, p);
        // A doubled slash, as in "a//b", would repeat the previous folder, so that step is
        // skipped.
        if (dosar.back() == '/') continue;
        if (::mkdir(dosar.c_str(), 0755) == 0 || errno == EEXIST) continue;
        // errno is saved before stat can overwrite it.
        const int cod = errno;
        struct stat st {};
        // mkdir may fail with an error other than EEXIST on a folder that already exists. If stat
        // shows a folder there, the walk goes on.
        if (::stat(dosar.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        return Eroare::cu("mkdir " + dosar + ": " + std::strerror(cod));
    }
    return {};
}

// Trims and upper-cases ASCII letters: " b3 " becomes "B3".
std::string referinta(std::string_view celula) {
    std::string r(taieSpatii(celula));
    for (char& c : r) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return r;
}

std::string eroareCelula(std::string_view foaie, std::string_view celula, const Eroare& e) {
    return "eroare la " + std::string(foaie) + "!" + std::string(celula) + ": " + e.text();
}

std::string modCelule(const std::string& cale, const Cerere& cerere) {
    struct stat st {};
    // Any stat failure counts as a new file, which decides below whether a lone Sheet1 may be
    // renamed.
    const bool nou = ::stat(cale.c_str(), &st) != 0;
    Registru registru = Registru::Nou();
    if (!nou) {
        auto deschis = Registru::Deschide(cale);
        if (!deschis) return "eroare: nu pot deschide " + cale + ": " + deschis.eroare.text();
        registru = std::move(deschis.valoare);
    }
    for (const CelulaCeruta& c : cerere.celule) {
        std::string foaie = c.foaie;
        // An empty sheet name means the active sheet.
        if (foaie.empty()) {
            const auto foi = registru.Foi();
            const int activa = registru.FoaieActiva();
            if (activa >= 0 && static_cast<size_t>(activa) < foi.size())
                foaie = foi[static_cast<size_t>(activa)];
        }
        if (registru.IndexFoaie(foaie) < 0) {
            const auto foi = registru.Foi();
            // In a new workbook, the first unknown sheet name renames the default Sheet1 instead
            // of adding a second sheet. Later unknown names are added. Existing files keep their
            // Sheet1.
            if (nou && foi.size() == 1 && foi[0] == "Sheet1") {
                registru.RedenumesteFoaie("Sheet1", foaie);
            } else if (Eroare e = registru.FoaieNoua(foaie)) {
                return "eroare: foaia " + foaie + ": " + e.text();
            }
        }
        // A fresh arena per cell, freed when the iteration ends.
        json::monotonic_resource memorie;
        const auto v = valoare(c.valoare, memorie);
        if (Eroare e =
                v ? seteazaCelula(registru, foaie, referinta(c.celula), v.valoare) : v.eroare) {
            // The first failing cell ends the request before Salveaza, so the file on disk is left
            // as it was.
            return eroareCelula(foaie, c.celula, e);
        }
    }
    registru.CalculLaDeschidere();
    if (Eroare e = registru.Salveaza(cale)) return "eroare: " + e.text();
    // The count is of requested cells, null entries included.
    return "am schimbat " + std::to_string(cerere.celule.size()) + " celule în " + cale;
}

// Width is measured in characters of what the cell shows: a string itself, anything else its
// default text. For example, 1234567 counts as "1.234567e+06", which is 12.
size_t lungimeImplicita(const json::value& v) {
    if (v.is_string()) return numarCaractere(v.get_string());
    return numarCaractere(textImplicit(v));
}

std::string modNou(const std::string& cale, const Cerere& cerere) {
    Registru registru = Registru::Nou();
    // A bold header style with a fill, created once and reused for every sheet.
    const int antet = registru.StilNou({true, "EFEAE0"}).valoare;
    std::string rezumate;
    for (size_t i = 0; i < cerere.foi.size(); ++i) {
        const FoaieCeruta& f = cerere.foi[i];
        std::string nume(taieSpatii(f.nume));
        // Blank names become Foaie1, Foaie2 and so on, by position counted from one.
        if (nume.empty()) nume = "Foaie" + std::to_string(i + 1);
        if (i == 0) {
            // The first requested sheet takes over the default Sheet1.
            registru.RedenumesteFoaie("Sheet1", nume);
        } else if (Eroare e = registru.FoaieNoua(nume)) {
            return "eroare: foaia " + nume + ": " + e.text();
        }

        std::vector<size_t> latimi;
        uint32_t coloane = 0;
        size_t randuri = 0;
        Eroare eroare;
        // Declared outside the loops so that an error message can name the last cell tried.
        std::string celula;
        json::monotonic_resource memorie;
        if (!f.randuri.empty()) {
            elemente(f.randuri, [&](std::string_view rand) {
                // Rows are counted before the null check, so a null row leaves an empty row and
                // later rows keep their positions. For example, [["a"],null,["b"]] puts b in A3.
                ++randuri;
                if (eroare || gol(rand)) return;
                uint32_t c = 0;
                elemente(rand, [&](std::string_view brut) {
                    if (eroare) return;
                    ++c;
                    celula = NumeCelula(c, static_cast<uint32_t>(randuri));
                    const auto v = valoare(brut, memorie);
                    if ((eroare = v.eroare)) return;
                    if ((eroare = seteazaCelula(registru, nume, celula, v.valoare))) return;
                    if (latimi.size() < c) latimi.resize(c);
                    latimi[c - 1] = std::max(latimi[c - 1], lungimeImplicita(v.valoare));
                });
                coloane = std::max(coloane, c);
                // Releasing the arena after each row holds at most one row's values at a time;
                // only their widths are kept.
                memorie.release();
            });
        }
        if (eroare) return eroareCelula(nume, celula, eroare);
        // A header is assumed only when there is more than one row. The first row is styled from
        // A1 to the widest row's last column, and panes are frozen.
        if (randuri > 1 && coloane > 0) {
            registru.SeteazaStil(nume, "A1", NumeCelula(coloane, 1), antet);
            registru.IngheataPanouri(nume, 0, 1);
        }
        for (size_t c = 0; c < latimi.size(); ++c) {
            if (latimi[c] == 0) continue;
            const std::string litere = LitereColoana(static_cast<uint32_t>(c + 1));
            // The widest text is clamped to 6–60 characters, plus 2: 3 characters give 8, and 100
            // give 62. A column whose values are all empty text keeps the default width.
            const double latime = static_cast<double>(std::clamp<size_t>(latimi[c], 6, 60) + 2);
            registru.LatimeColoane(nume, litere, litere, latime);
        }
        if (!rezumate.empty()) rezumate += "; ";
        rezumate += nume + " (" + std::to_string(randuri) + " rânduri × " +
                    std::to_string(coloane) + " coloane)";
    }
    // The first sheet is made active, whatever the order of creation.
    registru.SeteazaFoaieActiva(0);
    registru.CalculLaDeschidere();
    if (Eroare e = registru.Salveaza(cale)) return "eroare: " + e.text();
    return "am scris registrul Excel " + cale + ": " + rezumate;
}

}  // namespace

// The arguments are decoded before the path, the extension and the folders are handled, so a bad
// request never creates folders. `cells` wins when both lists are given.
std::string ScrieExcel(const std::string& cale, std::string_view argumente) {
    const auto cerere = decodeaza(argumente);
    if (!cerere) return "eroare: argumente greșite: " + cerere.eroare.text();

    const std::string tinta = extinde(cale);
    if (!areExtensia(tinta, ".xlsx") && !areExtensia(tinta, ".xlsm"))
        return "eroare: write_excel scrie doar fișiere .xlsx";
    if (Eroare e = creeazaDosare(tinta)) return "eroare: " + e.text();

    if (!cerere.valoare.celule.empty()) return modCelule(tinta, cerere.valoare);
    if (!cerere.valoare.foi.empty()) return modNou(tinta, cerere.valoare);
    return "eroare: dă-mi fie `sheets` (registru nou), fie `cells` (schimbări într-unul existent)";
}

}  // namespace velmora
