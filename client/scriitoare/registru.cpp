/*
 * Reads, edits and writes spreadsheet workbooks kept as zip packages of XML parts. Registru::Date
 * holds every part of the package in memory and parses a part into a pugixml tree only when it is
 * first asked for. It also records, for each sheet, whether the sheet is new or opened. Sheets
 * made in this session are FoaieText objects, which keep their rows as finished XML text. Cells
 * written into opened sheets go through FoaieDeschisa, which indexes row offsets in the part's
 * text and rebuilds only the rows that changed. Salveaza turns each part back into bytes, hands
 * them to scrieZip and leaves the workbook with no parts or sheets.
 */
#include "client/scriitoare/registru.hpp"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <utility>

#include "client/scriitoare/esc.hpp"
#include "client/scriitoare/registru_text.hpp"
#include "client/scriitoare/scrie_zip.hpp"

namespace velmora {
namespace {

// Put before each part built here, both the text of new sheets and the templates that Nou stores.
constexpr std::string_view kDeclaratie =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Default namespace of worksheets built by FoaieText.
constexpr std::string_view kNsPrincipal =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// prefixRelatii looks for this value on an opened workbook root. With "/worksheet" appended, it
// becomes the Type of a new sheet's relationship.
constexpr std::string_view kNsRelatii =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Content type given to the Override that FoaieNoua adds for a new sheet part.
constexpr std::string_view kTipFoaieContinut =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
// The content-types part at the package root. It is named here so that dom, parte and
// stergeLantCalcul can look it up.
constexpr std::string_view kTipuri = "[Content_Types].xml";

// Highest column number, reached by the three letters XFD: 24*676 + 6*26 + 4 = 16384.
constexpr uint32_t kMaxColoane = 16384;
// Highest row number a reference may carry. citesteReferinta stops as soon as its digits pass this
// value.
constexpr uint32_t kMaxRanduri = 1048576;
// Longest text or formula a cell takes, counted in UTF-16 units, as the error in scrie says.
constexpr size_t kMaxText = 32767;
// What opening one workbook may inflate, all parts together; real workbooks stay far below.
constexpr uint64_t kLimitaDezarhivare = 1ull << 30;

// Besides the defaults, these flags keep the declaration, comments, processing instructions, the
// doctype and a whitespace-only text that is an element's single child. A tree saved back
// therefore loses none of them.
constexpr unsigned kCitireXml = pugi::parse_default | pugi::parse_declaration |
                                pugi::parse_ws_pcdata_single | pugi::parse_comments |
                                pugi::parse_pi | pugi::parse_doctype;

// Both numbers count from 1. A row of 0 in the minim_/maxim_ bounds of the sheet classes means no
// cell has been placed yet.
struct Pozitie {
    uint32_t rand = 0;
    uint32_t coloana = 0;
};

// Letters of a column; 0 when they are not letters or name a column past the last.
uint32_t citesteColoana(std::string_view litere) {
    // Four or more letters always pass the last column, so they fail before the loop. Empty input
    // is not a column either.
    if (litere.empty() || litere.size() > 3) return 0;
    uint32_t c = 0;
    for (char x : litere) {
        // Lower case is folded, so "ab" reads as AB.
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (x < 'A' || x > 'Z') return 0;
        // Bijective base 26 with A=1 through Z=26. "AB" gives 1*26 + 2 = 28, and "Z" gives 26
        // instead of rolling over.
        c = c * 26 + static_cast<uint32_t>(x - 'A' + 1);
    }
    // 0 doubles as the failure value, since no column is numbered 0.
    return c <= kMaxColoane ? c : 0;
}

// Reads "B12" as row 12, column 2. Lower-case letters pass; "$" anchors, ranges and sheet names do
// not.
std::optional<Pozitie> citesteReferinta(std::string_view r) {
    size_t i = 0;
    while (i < r.size() && ((r[i] >= 'A' && r[i] <= 'Z') || (r[i] >= 'a' && r[i] <= 'z'))) ++i;
    const uint32_t coloana = citesteColoana(r.substr(0, i));
    // Fails when there are no letters, a bad column, no digits, or a leading zero. So "A0" and
    // "A01" are rejected while "A10" passes.
    if (coloana == 0 || i == r.size() || r[i] == '0') return std::nullopt;
    uint64_t rand = 0;
    for (; i < r.size(); ++i) {
        if (r[i] < '0' || r[i] > '9') return std::nullopt;
        rand = rand * 10 + static_cast<uint64_t>(r[i] - '0');
        // Checked at each digit, so a long run of digits fails long before the uint64_t could
        // overflow.
        if (rand > kMaxRanduri) return std::nullopt;
    }
    return Pozitie{static_cast<uint32_t>(rand), coloana};
}

// Builds the error shared by every call that takes a cell reference.
Eroare referintaGresita(std::string_view r) {
    return Eroare::cu("referința de celulă \"" + std::string(r) + "\" nu este validă");
}

// 24 bytes hold the 20 decimal digits of the largest uint64_t.
void adaugaNumar(std::string& o, uint64_t n) {
    char b[24];
    const auto r = std::to_chars(b, b + sizeof b, n);
    o.append(b, r.ptr);
}

void adaugaReal(std::string& o, double x) {
    char b[40];
    const auto r = std::to_chars(b, b + sizeof b, x);
    o.append(b, r.ptr);
}

// Inverse of citesteColoana: letters come out last first and are appended reversed. For 28:
// (28-1)%26 = 1 gives 'B', then c = 27/26 = 1 gives 'A', so "AB" is written. Column 0 appends
// nothing.
void adaugaLitere(std::string& o, uint32_t coloana) {
    char b[8];
    size_t n = 0;
    for (uint32_t c = coloana; c > 0; c = (c - 1) / 26)
        b[n++] = static_cast<char>('A' + (c - 1) % 26);
    while (n > 0) o += b[--n];
}

// Row after letters, e.g. column 28 and row 12 give "AB12".
void adaugaReferinta(std::string& o, Pozitie p) {
    adaugaLitere(o, p.coloana);
    adaugaNumar(o, p.rand);
}

// A cell's content as it is set.
struct Valoare {
    // Which member counts depends on tip: text for text and formula, numar for numbers, logic for
    // booleans. The text view borrows the caller's string, so a Valoare must not outlive the call
    // that made it.
    enum class Tip { text, numar, logic, formula } tip = Tip::text;
    std::string_view text;
    double numar = 0;
    bool logic = false;
};

// True for text that begins or ends with a space, tab, CR or LF. Such text gets
// xml:space="preserve" so readers keep that whitespace. Empty text gives false.
bool pastreazaSpatii(std::string_view t) {
    auto spatiu = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return !t.empty() && (spatiu(t.front()) || spatiu(t.back()));
}

// What follows `<c r="..." s="...">` for a value, up to and including the cell's end.
void adaugaRest(std::string& o, const Valoare& v) {
    // Text goes inline with t="inlineStr", so writing a cell never has to touch a shared-strings
    // part.
    switch (v.tip) {
        case Valoare::Tip::text:
            o += pastreazaSpatii(v.text) ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                                         : " t=\"inlineStr\"><is><t>";
            adaugaEsc(o, v.text);
            o += "</t></is></c>";
            return;
        case Valoare::Tip::numar:
            // A number needs no t attribute.
            o += "><v>";
            adaugaReal(o, v.numar);
            o += "</v></c>";
            return;
        case Valoare::Tip::logic:
            // Booleans are stored as 0 or 1 under t="b".
            o += v.logic ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>";
            return;
        case Valoare::Tip::formula:
            // Only the formula is stored, with no cached <v>. A reader shows a result after it
            // calculates, which CalculLaDeschidere can request.
            o += "><f>";
            adaugaEsc(o, v.text);
            o += "</f></c>";
            return;
    }
}

// Leaves the start tag open for adaugaRest to finish. A negative style omits s, the form
// citesteRand reads back as style -1.
void adaugaCapCelula(std::string& o, Pozitie p, int stil) {
    o += "<c r=\"";
    adaugaReferinta(o, p);
    o += '"';
    if (stil >= 0) {
        o += " s=\"";
        adaugaNumar(o, static_cast<uint64_t>(stil));
        o += '"';
    }
}

// A sheet made in this session: its rows are kept as the XML text they will be saved as, in
// row order, so that writing row by row only appends. Writes out of that order splice the one
// row they touch.
class FoaieText {
  public:
    // Three paths. A row past the last one is appended whole. A later column in the last row is
    // appended after cutting that row's "</row>". Anything else is spliced by rescrieRand. Writing
    // A1, B1, A2 in that order never splices; writing B1 then A1 does.
    void scrie(Pozitie p, const Valoare& v) {
        // Bounds grow before anything is written, so the dimension covers every cell ever written
        // here.
        extinde(p);
        if (randuri_.empty() || p.rand > randuri_.back().numar) {
            // The offset is taken before appending, so it points at this row's "<row".
            randuri_.push_back({p.rand, corp_.size()});
            corp_ += "<row r=\"";
            adaugaNumar(corp_, p.rand);
            corp_ += "\">";
            adaugaCapCelula(corp_, p, -1);
            adaugaRest(corp_, v);
            corp_ += "</row>";
            ultimaColoana_ = p.coloana;
            return;
        }
        if (p.rand == randuri_.back().numar && p.coloana > ultimaColoana_) {
            // The last row is the end of the body, so its 6-character "</row>" is the body's tail;
            // removing it reopens the row.
            corp_.resize(corp_.size() - 6);  // "</row>"
            adaugaCapCelula(corp_, p, -1);
            adaugaRest(corp_, v);
            corp_ += "</row>";
            ultimaColoana_ = p.coloana;
            return;
        }
        // The rest is built outside the lambda so it can be moved into the cell. It replaces the
        // old content and leaves the cell's style as it was.
        std::string rest;
        adaugaRest(rest, v);
        rescrieRand(p.rand, [&](std::vector<Celula>& celule) {
            // celula inserts the column in order when the row lacks it.
            celula(celule, p.coloana).rest = std::move(rest);
        });
    }

    // SeteazaStil passes a and b already ordered as top-left and bottom-right. Each cell of the
    // rectangle gets an element, so styling A1:C3 makes nine cells, and each row is rewritten
    // once.
    void stilizeaza(Pozitie a, Pozitie b, int stil) {
        extinde(a);
        extinde(b);
        for (uint32_t r = a.rand; r <= b.rand; ++r) {
            rescrieRand(r, [&](std::vector<Celula>& celule) {
                for (uint32_t c = a.coloana; c <= b.coloana; ++c) celula(celule, c).stil = stil;
            });
        }
    }

    // One entry per column; a later call replaces an earlier width. The map keeps columns
    // ascending for xml.
    void latime(uint32_t prima, uint32_t ultima, double latime) {
        for (uint32_t c = prima; c <= ultima; ++c) latimi_[c] = latime;
    }

    // Counts of frozen columns and rows; zero for both means no pane.
    void ingheata(uint32_t coloane, uint32_t randuri) {
        coloaneInghetate_ = coloane;
        randuriInghetate_ = randuri;
    }

    // The whole part; the rows are handed over, not copied.
    std::string xml(bool activa) && {
        // The head is built apart and inserted once in front of the body, which may be large.
        std::string cap(kDeclaratie);
        cap += "<worksheet xmlns=\"";
        cap += kNsPrincipal;
        cap += "\" xmlns:r=\"";
        cap += kNsRelatii;
        cap += "\">";
        // A maxim_ row of 0 means no cell was written, and then no dimension is emitted.
        if (maxim_.rand > 0) {
            cap += "<dimension ref=\"";
            adaugaReferinta(cap, minim_);
            // A single cell is written as "A1", not "A1:A1".
            if (minim_.rand != maxim_.rand || minim_.coloana != maxim_.coloana) {
                cap += ':';
                adaugaReferinta(cap, maxim_);
            }
            cap += "\"/>";
        }
        // tabSelected marks this sheet as the selected tab when it is the workbook's active one.
        cap += activa ? "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\""
                      : "<sheetViews><sheetView workbookViewId=\"0\"";
        // adaugaPanou closes the sheetView tag in both of its cases.
        adaugaPanou(cap);
        cap += "</sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
        // Each column gets its own <col>, even when neighbours share a width.
        if (!latimi_.empty()) {
            cap += "<cols>";
            for (const auto& [c, l] : latimi_) {
                cap += "<col min=\"";
                adaugaNumar(cap, c);
                cap += "\" max=\"";
                adaugaNumar(cap, c);
                cap += "\" width=\"";
                adaugaReal(cap, l);
                cap += "\" customWidth=\"1\"/>";
            }
            cap += "</cols>";
        }
        cap += "<sheetData>";
        // The body is moved out, which is why this member can only be called on an rvalue.
        // Afterwards the object holds no rows.
        std::string tot = std::move(corp_);
        tot.insert(0, cap);
        tot +=
            "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
            "header=\"0.3\" footer=\"0.3\"/></worksheet>";
        // The row index is dropped, since it described the body that was handed over.
        randuri_ = {};
        return tot;
    }

  private:
    // One entry per row in corp_, sorted by row number. A row ends where the next entry begins, or
    // at the body's end.
    struct Rand {
        uint32_t numar;
        size_t inceput;  // offset of "<row" in corp_
    };
    // One cell during a splice: its column, its style (-1 for none) and everything after its
    // attributes, such as "><v>3</v></c>" or "/>".
    struct Celula {
        uint32_t coloana;
        int stil;
        std::string rest;
    };

    // Each axis is tracked separately, so the box can span cells never written. B1 and A2 give
    // A1:B2.
    void extinde(Pozitie p) {
        if (maxim_.rand == 0) {
            minim_ = maxim_ = p;
            return;
        }
        minim_.rand = std::min(minim_.rand, p.rand);
        minim_.coloana = std::min(minim_.coloana, p.coloana);
        maxim_.rand = std::max(maxim_.rand, p.rand);
        maxim_.coloana = std::max(maxim_.coloana, p.coloana);
    }

    // With nothing frozen, this only closes the sheetView as an empty element.
    void adaugaPanou(std::string& o) const {
        if (coloaneInghetate_ == 0 && randuriInghetate_ == 0) {
            o += "/>";
            return;
        }
        o += "><pane";
        if (coloaneInghetate_ > 0) {
            o += " xSplit=\"";
            adaugaNumar(o, coloaneInghetate_);
            o += '"';
        }
        if (randuriInghetate_ > 0) {
            o += " ySplit=\"";
            adaugaNumar(o, randuriInghetate_);
            o += '"';
        }
        o += " topLeftCell=\"";
        // The scrolling pane begins just past the frozen cells: 1 column and 2 rows give B3.
        adaugaReferinta(o, {randuriInghetate_ + 1, coloaneInghetate_ + 1});
        o += "\" activePane=\"";
        // The active pane is bottomLeft when only rows are frozen, topRight when only columns are,
        // and bottomRight when both are.
        o += coloaneInghetate_ == 0   ? "bottomLeft"
             : randuriInghetate_ == 0 ? "topRight"
                                      : "bottomRight";
        // The sheetView now has a child, so it is closed with an end tag here.
        o += "\" state=\"frozen\"/></sheetView>";
    }

    // Binary search by column; callers keep cells sorted. A missing column is inserted in its
    // place as an empty "/>" with no style.
    static Celula& celula(std::vector<Celula>& celule, uint32_t coloana) {
        auto it = std::lower_bound(celule.begin(), celule.end(), coloana,
                                   [](const Celula& c, uint32_t x) { return c.coloana < x; });
        if (it == celule.end() || it->coloana != coloana)
            it = celule.insert(it, {coloana, -1, "/>"});
        return *it;
    }

    // The cells of one row as this class wrote them: `<c r="REF"[ s="N"]` then the rest.
    static std::vector<Celula> citesteRand(std::string_view rand) {
        std::vector<Celula> celule;
        for (size_t i = rand.find("<c r=\""); i != std::string_view::npos;
             i = rand.find("<c r=\"", i)) {
            // Skips the six characters of `<c r="` to reach the reference's letters.
            i += 6;
            size_t j = i;
            while (rand[j] >= 'A' && rand[j] <= 'Z') ++j;
            // Only the letters are read, so "AB12" gives column 28. The row is already known and
            // is rewritten from numar.
            Celula c{citesteColoana(rand.substr(i, j - i)), -1, {}};
            // Moves past the closing quote of r.
            i = rand.find('"', j) + 1;
            if (rand.substr(i, 4) == " s=\"") {
                i += 4;
                c.stil = 0;
                // Digits of s are read by hand; this class writes them only as plain decimal.
                for (; rand[i] != '"'; ++i) c.stil = c.stil * 10 + (rand[i] - '0');
                ++i;
            }
            // A cell is either "/>" or runs through its "</c>"; rest keeps either form whole.
            const size_t sfarsit = rand.substr(i, 2) == "/>" ? i + 2 : rand.find("</c>", i) + 4;
            c.rest.assign(rand.substr(i, sfarsit - i));
            celule.push_back(std::move(c));
            i = sfarsit;
        }
        return celule;
    }

    // Rewrites one row in place, whether or not it exists yet. Its cells are parsed back and
    // handed to schimba, the row is written anew, and later rows' offsets shift by the change in
    // size. Both callers add a cell through celula, so at least one cell remains.
    template <class Schimba>
    void rescrieRand(uint32_t numar, Schimba&& schimba) {
        auto it = std::lower_bound(randuri_.begin(), randuri_.end(), numar,
                                   [](const Rand& r, uint32_t x) { return r.numar < x; });
        const bool exista = it != randuri_.end() && it->numar == numar;
        // A missing row goes before the first row numbered above it, or at the end of the body.
        const size_t inceput = it != randuri_.end() ? it->inceput : corp_.size();
        size_t sfarsit = inceput;
        if (exista)
            sfarsit = std::next(it) != randuri_.end() ? std::next(it)->inceput : corp_.size();
        std::vector<Celula> celule;
        if (exista)
            celule = citesteRand(std::string_view(corp_).substr(inceput, sfarsit - inceput));
        schimba(celule);

        std::string nou = "<row r=\"";
        adaugaNumar(nou, numar);
        nou += "\">";
        for (const Celula& c : celule) {
            adaugaCapCelula(nou, {numar, c.coloana}, c.stil);
            nou += c.rest;
        }
        nou += "</row>";
        // For a new row the replaced span is empty, so this inserts.
        corp_.replace(inceput, sfarsit - inceput, nou);
        const auto delta =
            static_cast<ptrdiff_t>(nou.size()) - static_cast<ptrdiff_t>(sfarsit - inceput);
        // The new entry is inserted before shifting, so the loop below moves only the rows after
        // it.
        if (!exista) it = randuri_.insert(it, {numar, inceput});
        // A row that grew from 20 to 45 bytes moves every later start by 25.
        for (auto j = std::next(it); j != randuri_.end(); ++j) j->inceput += delta;
        // When the row is the last one, scrie may append after its highest column. After styling
        // A5:C5, a write to B5 splices and a write to D5 appends.
        if (std::next(it) == randuri_.end()) ultimaColoana_ = celule.back().coloana;
    }

    // The sheetData content: every row's XML back to back, in row order.
    std::string corp_;
    std::vector<Rand> randuri_;
    // Highest column in the last row; scrie compares it to decide whether a write can append.
    uint32_t ultimaColoana_ = 0;
    Pozitie minim_, maxim_;
    // Column number to width, for the <cols> element.
    std::map<uint32_t, double> latimi_;
    uint32_t coloaneInghetate_ = 0;
    uint32_t randuriInghetate_ = 0;
};

// --- XML helpers: the parts may use a namespace prefix, so elements are matched by local
// name and new ones take the prefix of their parent.

std::string_view local(const char* nume) {
    // "x:row" gives "row"; a name without a colon is returned as it is.
    std::string_view n(nume);
    const size_t p = n.find(':');
    return p == std::string_view::npos ? n : n.substr(p + 1);
}

// Includes the colon, so "x:row" gives "x:". New children take this prefix so they land in their
// parent's namespace.
std::string prefix(pugi::xml_node n) {
    std::string_view s(n.name());
    const size_t p = s.find(':');
    return p == std::string_view::npos ? std::string() : std::string(s.substr(0, p + 1));
}

// Returns a null node when nothing matches. pugixml treats a null node as empty, so chained calls
// such as copil(copil(a, b), c) are allowed.
pugi::xml_node copil(pugi::xml_node n, std::string_view nume) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && local(c.name()) == nume) return c;
    }
    return {};
}

// Calls f on each matching child element, in document order.
template <class F>
void copii(pugi::xml_node n, std::string_view nume, F&& f) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && local(c.name()) == nume) f(c);
    }
}

int numarCopii(pugi::xml_node n, std::string_view nume) {
    int k = 0;
    copii(n, nume, [&](pugi::xml_node) { ++k; });
    return k;
}

// Refreshes count only where the element already has that attribute; none is added.
void actualizeazaNumar(pugi::xml_node n, std::string_view nume) {
    if (pugi::xml_attribute a = n.attribute("count")) a.set_value(numarCopii(n, nume));
}

// The attribute `nume` in the relationships namespace (r:id), whatever its prefix.
pugi::xml_attribute atributRelatie(pugi::xml_node n, std::string_view nume) {
    // Any prefixed attribute with that local name matches; the namespace URI itself is not
    // compared.
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        std::string_view s(a.name());
        if (s.find(':') != std::string_view::npos && local(a.name()) == nume) return a;
    }
    return {};
}

// The prefix (with its colon) bound to the relationships namespace on the root, declaring "r"
// when there is none.
std::string prefixRelatii(pugi::xml_node radacina) {
    for (pugi::xml_attribute a = radacina.first_attribute(); a; a = a.next_attribute()) {
        std::string_view s(a.name());
        // An rfind at position 0 is a starts-with test on "xmlns:".
        if (s.rfind("xmlns:", 0) == 0 && kNsRelatii == a.value()) {
            return std::string(s.substr(6)) + ":";
        }
    }
    // With no existing binding, "r" is tried, then "rr", and so on until no other declaration uses
    // the name.
    std::string p = "r";
    while (radacina.attribute(("xmlns:" + p).c_str())) p += "r";
    radacina.append_attribute(("xmlns:" + p).c_str()).set_value(std::string(kNsRelatii).c_str());
    return p + ":";
}

bool terminaCu(std::string_view s, std::string_view coada) {
    return s.size() >= coada.size() && s.substr(s.size() - coada.size()) == coada;
}

// "xl/workbook.xml" gives "xl/"; a part at the root gives "".
std::string dosarul(std::string_view parte) {
    const size_t p = parte.rfind('/');
    return p == std::string_view::npos ? std::string() : std::string(parte.substr(0, p + 1));
}

// The part that a relationship target names, relative to the part `sursa` whose relationships
// hold it.
std::string rezolva(std::string_view sursa, std::string_view tinta) {
    std::string cale;
    // A target starting with "/" is counted from the package root.
    if (!tinta.empty() && tinta.front() == '/') {
        cale = std::string(tinta.substr(1));
    } else {
        // Otherwise it is relative to the source's folder: source "xl/workbook.xml" with target
        // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml".
        cale = dosarul(sursa) + std::string(tinta);
    }
    std::vector<std::string> bucati;
    size_t i = 0;
    // Split on "/". ".." drops the previous piece but never climbs past the root, and "." and
    // empty pieces vanish, so "xl/../a//./b" gives "a/b".
    while (i <= cale.size()) {
        size_t j = cale.find('/', i);
        if (j == std::string::npos) j = cale.size();
        std::string b = cale.substr(i, j - i);
        if (b == "..") {
            if (!bucati.empty()) bucati.pop_back();
        } else if (!b.empty() && b != ".") {
            bucati.push_back(std::move(b));
        }
        i = j + 1;
    }
    std::string o;
    for (const auto& b : bucati) o += (o.empty() ? "" : "/") + b;
    return o;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
std::string relatiileLui(std::string_view parte) {
    const size_t p = parte.rfind('/');
    const std::string_view baza = p == std::string_view::npos ? parte : parte.substr(p + 1);
    return dosarul(parte) + "_rels/" + std::string(baza) + ".rels";
}

// Gathers what pugixml writes on save into one string.
struct ScriitorText : pugi::xml_writer {
    std::string text;
    void write(const void* date, size_t marime) override {
        text.append(static_cast<const char*>(date), marime);
    }
};

// The value of the attribute `nume` in the start tag `tag`, a view into it.
std::optional<std::string_view> atribut(std::string_view tag, std::string_view nume) {
    // Attributes start after the element name, at its first whitespace. A tag with none returns
    // nothing.
    size_t i = tag.find_first_of(" \t\r\n");
    while (i < tag.size()) {
        while (i < tag.size() &&
               (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\r' || tag[i] == '\n'))
            ++i;
        const size_t inceput = i;
        // A name ends at '=', a space, '>' or '/'.
        while (i < tag.size() && tag[i] != '=' && tag[i] != ' ' && tag[i] != '>' && tag[i] != '/')
            ++i;
        const std::string_view n = tag.substr(inceput, i - inceput);
        while (i < tag.size() && tag[i] != '=' && tag[i] != '>') ++i;
        // An attribute with no '=' ends the search.
        if (i >= tag.size() || tag[i] != '=') return std::nullopt;
        ++i;
        while (i < tag.size() && tag[i] != '"' && tag[i] != '\'') ++i;
        if (i >= tag.size()) return std::nullopt;
        // Either quote works, and the value runs to the same kind, so a='x"y' gives x"y.
        const char ghilimea = tag[i];
        const size_t valoare = ++i;
        i = tag.find(ghilimea, i);
        if (i == std::string_view::npos) return std::nullopt;
        // The view points into the caller's text and is returned raw, with entities not decoded.
        if (n == nume) return tag.substr(valoare, i - valoare);
        ++i;
    }
    return std::nullopt;
}

// End of the start tag beginning at `i` (one past its ">"); quoted values may hold ">".
size_t sfarsitTag(std::string_view text, size_t i) {
    // Starts at the tag's '<' and skips quoted values whole.
    for (; i < text.size(); ++i) {
        if (text[i] == '"' || text[i] == '\'') {
            const size_t j = text.find(text[i], i + 1);
            // A quote that is never closed leaves the tag without an end.
            if (j == std::string_view::npos) return std::string_view::npos;
            i = j;
        } else if (text[i] == '>') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// The first `ac` in `text` between `de` and `pana`. A tag may run past `pana` (a quoted value
// can hold the end of the data), so `de` may already lie beyond it.
size_t cauta(std::string_view text, std::string_view ac, size_t de, size_t pana) {
    // This also covers the case where de has passed pana.
    if (de >= pana) return std::string_view::npos;
    // memmem searches a bounded byte range without needing a terminator, so the search stops at
    // pana rather than at the end of the part.
    const void* p = ::memmem(text.data() + de, pana - de, ac.data(), ac.size());
    return p ? static_cast<size_t>(static_cast<const char*>(p) - text.data())
             : std::string_view::npos;
}

// True when `text` has the element name `nume` at `i` (just after "<" or "</").
bool numeLa(std::string_view text, size_t i, std::string_view nume) {
    // The name must be followed by whitespace, '>' or '/', so "rowBreaks" does not count as "row".
    if (text.substr(i, nume.size()) != nume) return false;
    const size_t j = i + nume.size();
    // A name at the very end of the text does not match.
    return j < text.size() && (text[j] == ' ' || text[j] == '>' || text[j] == '/' ||
                               text[j] == '\t' || text[j] == '\r' || text[j] == '\n');
}

// A sheet of an opened workbook. Its text is not parsed as a whole: the rows are indexed by
// offset, a written row alone becomes a small XML tree, and saving copies every other byte of
// the part as it was. A large sheet with a few changed cells costs one scan and one copy.
class FoaieDeschisa {
  public:
    // Finds the root, then dimension and sheetData, then the row offsets. Every offset points into
    // text, so the same unchanged text must be passed later to celula and xml.
    Eroare indexeaza(std::string_view text) {
        size_t i = 0;
        // The root element's prefix names every element of the part.
        for (;;) {
            // Declaration, comments, doctype and processing instructions ("<?" and "<!") are
            // skipped until the root is found.
            i = text.find('<', i);
            if (i == std::string_view::npos || i + 1 >= text.size())
                return Eroare::cu("foaia nu are un element rădăcină");
            if (text[i + 1] != '?' && text[i + 1] != '!') break;
            i = text.find('>', i);
        }
        const size_t nume = i + 1;
        const size_t sfarsitNume = text.find_first_of(" \t\r\n>/", nume);
        // "x:worksheet" gives the prefix "x:".
        const std::string_view radacina = text.substr(nume, sfarsitNume - nume);
        const size_t doua = radacina.find(':');
        if (doua != std::string_view::npos) prefix_ = std::string(radacina.substr(0, doua + 1));

        const std::string date = prefix_ + "sheetData";
        const std::string dimensiune = prefix_ + "dimension";
        // Walks tags after the root up to sheetData; dimension is caught on the way.
        for (i = text.find('<', sfarsitNume); i != std::string_view::npos;
             i = text.find('<', i + 1)) {
            if (numeLa(text, i + 1, dimensiune)) {
                const size_t t = sfarsitTag(text, i);
                if (t == std::string_view::npos) break;
                if (const auto ref = atribut(text.substr(i, t - i), "ref")) {
                    // Kept as an offset and length in the text, so xml can replace just the
                    // reference.
                    dimensiune_ = {static_cast<size_t>(ref->data() - text.data()), ref->size()};
                    const size_t d = ref->find(':');
                    const auto a = citesteReferinta(ref->substr(0, d));
                    const auto b =
                        d == std::string_view::npos ? a : citesteReferinta(ref->substr(d + 1));
                    // A reference that fails to read leaves the bounds empty.
                    if (a && b) minim_ = *a, maxim_ = *b;
                }
            }
            if (numeLa(text, i + 1, date)) break;
        }
        if (i == std::string_view::npos) return Eroare::cu("foaia nu are date");
        const size_t t = sfarsitTag(text, i);
        if (t == std::string_view::npos) return Eroare::cu("foaia nu are date");
        // The character before '>' is '/' when the tag closes itself.
        if (text[t - 2] == '/') {
            // "<sheetData/>": the rows go between a start and an end tag made here.
            cap_ = t - 2;
            capAdaugat_ = ">";
            inceputDate_ = sfarsitDate_ = t;
            coadaAdaugata_ = "</" + date + ">";
            return {};
        }
        cap_ = inceputDate_ = t;
        // The last end tag of sheetData in the part marks where the rows stop.
        sfarsitDate_ = text.rfind("</" + date);
        if (sfarsitDate_ == std::string_view::npos || sfarsitDate_ < t) {
            return Eroare::cu("foaia nu are sfârșitul datelor");
        }
        // Without comments among the rows, only row starts need to be found; their ends are
        // looked for when a row changes. A comment may hide a row start, so then every tag
        // is read in order.
        const bool comentarii = cauta(text, "<!--", t, sfarsitDate_) != std::string_view::npos;
        const std::string rand = prefix_ + "row";
        const std::string inceputRand = "<" + rand;
        uint32_t precedent = 0;
        // Searches for any "<" when comments are present, otherwise for the row start alone,
        // always bounded by the end of sheetData.
        for (i = t; (i = cauta(text, comentarii ? "<" : inceputRand, i, sfarsitDate_)) !=
                    std::string_view::npos;) {
            if (text.substr(i, 4) == "<!--") {
                // Continues from the comment's end, so rows inside a comment are never indexed.
                i = text.find("-->", i);
                if (i == std::string_view::npos) break;
                continue;
            }
            if (!numeLa(text, i + 1, rand)) {
                // Any other tag, or a name like "rowX", is passed over one character at a time.
                ++i;
                continue;
            }
            const size_t sfarsitStart = sfarsitTag(text, i);
            if (sfarsitStart == std::string_view::npos) break;
            const std::string_view tag = text.substr(i, sfarsitStart - i);
            // A row without r gets the number after the previous row, and areNumar false tells xml
            // to write that number in.
            Rand r{precedent + 1, i, false};
            if (const auto numar = atribut(tag, "r")) {
                uint32_t n = 0;
                const auto rez = std::from_chars(numar->data(), numar->data() + numar->size(), n);
                // An r that fails to parse, or is 0, counts as missing.
                if (rez.ec == std::errc() && n > 0) r.numar = n, r.areNumar = true;
            }
            precedent = r.numar;
            // ordine_ allows binary search by number. It is sorted below because numbers may
            // appear out of order in the file; duplicate numbers keep both entries, ordered by
            // index.
            ordine_.emplace_back(r.numar, randuri_.size());
            randuri_.push_back(r);
            // With comments, the scan jumps over the whole row so its inner tags are not read one
            // by one. Otherwise only the start tag is skipped and the search for the next row
            // start passes cell content.
            i = comentarii ? sfarsitRand(text, r) : sfarsitStart;
        }
        std::sort(ordine_.begin(), ordine_.end());
        return {};
    }

    // The cell element at `p`, made (empty, in its place) when missing.
    pugi::xml_node celula(std::string_view text, Pozitie p) {
        // The row is its own tree, loaded from the text on first use.
        pugi::xml_node rand = randSchimbat(text, p.rand);
        std::string ref;
        adaugaReferinta(ref, p);
        uint32_t precedenta = 0;
        pugi::xml_node dupa;
        // A cell without r follows the previous cell, just as rows without r do.
        for (pugi::xml_node c = rand.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || local(c.name()) != "c") continue;
            pugi::xml_attribute r = c.attribute("r");
            uint32_t coloana = precedenta + 1;
            if (r) {
                std::string_view v = r.value();
                size_t n = 0;
                while (n < v.size() && v[n] >= 'A' && v[n] <= 'Z') ++n;
                coloana = citesteColoana(v.substr(0, n));
            } else {
                // Numbered so that a cell inserted before it does not move it.
                std::string propriu;
                adaugaReferinta(propriu, {p.rand, coloana});
                c.append_attribute("r").set_value(propriu.c_str());
            }
            precedenta = coloana;
            // An existing cell comes back with its old content; scrie clears it.
            if (coloana == p.coloana) return c;
            // The first cell past the target column is where a new cell goes, keeping columns in
            // order.
            if (coloana > p.coloana && !dupa) dupa = c;
        }
        const std::string nume = prefix_ + "c";
        pugi::xml_node c =
            dupa ? rand.insert_child_before(nume.c_str(), dupa) : rand.append_child(nume.c_str());
        c.append_attribute("r").set_value(ref.c_str());
        // Bounds grow only for a cell made here. A part with A1:C10 that gains a cell at E12 gets
        // A1:E12.
        if (maxim_.rand == 0) {
            minim_ = maxim_ = p;
        } else {
            minim_ = {std::min(minim_.rand, p.rand), std::min(minim_.coloana, p.coloana)};
            maxim_ = {std::max(maxim_.rand, p.rand), std::max(maxim_.coloana, p.coloana)};
        }
        return c;
    }

    const std::string& prefixElemente() const { return prefix_; }

    // The new text of the part, built in `tampon`'s memory.
    std::string xml(std::string_view text, std::string tampon) const {
        // Reuses the buffer's allocation; clear keeps its capacity.
        std::string o = std::move(tampon);
        o.clear();
        // Leaves an eighth of the text's size as room to grow.
        o.reserve(text.size() + text.size() / 8);
        size_t poz = 0;
        // The dimension is replaced only when the part had one and the bounds are known.
        if (dimensiune_.second > 0 && maxim_.rand > 0) {
            o.append(text.substr(0, dimensiune_.first));
            adaugaReferinta(o, minim_);
            if (minim_.rand != maxim_.rand || minim_.coloana != maxim_.coloana) {
                o += ':';
                adaugaReferinta(o, maxim_);
            }
            poz = dimensiune_.first + dimensiune_.second;
        }
        // Copies up to cap_, the start of the rows. For "<sheetData/>" this stops before the "/>".
        o.append(text.substr(poz, cap_ - poz));
        o += capAdaugat_;
        poz = inceputDate_;
        // Unchanged rows are copied in stretches; only changed rows, rows that need their
        // number written and the places of new rows break a stretch.
        auto nou = schimbate_.begin();
        auto urmatorulNou = [&]() -> uint32_t {
            while (nou != schimbate_.end() && nou->second.index >= 0) ++nou;
            return nou == schimbate_.end() ? UINT32_MAX : nou->first;
        };
        auto randuriNoi = [&](uint32_t pana) {
            // Writes each new row numbered below pana, ahead of the existing row at pana.
            for (; urmatorulNou() < pana; ++nou) salveaza(o, nou->second);
        };
        for (size_t k = 0; k < randuri_.size(); ++k) {
            const Rand& r = randuri_[k];
            const auto s = schimbate_.find(r.numar);
            const bool schimbat = s != schimbate_.end() && s->second.index == static_cast<int>(k);
            // An unchanged row with its own number stays in the current stretch unless a new row
            // must go before it.
            if (!schimbat && r.areNumar && urmatorulNou() >= r.numar) continue;
            // Flushes the stretch that ends at this row's start.
            o.append(text.substr(poz, r.inceput - poz));
            randuriNoi(r.numar);
            poz = r.inceput;
            if (schimbat) {
                salveaza(o, s->second);
                poz = sfarsitRand(text, r);
            } else if (!r.areNumar) {
                // Just past "<" plus prefix plus "row", where r is inserted: for "<x:row" that is
                // the start plus 6.
                const size_t dupaNume = r.inceput + 1 + prefix_.size() + 3;
                const size_t sfarsit = sfarsitRand(text, r);
                o.append(text.substr(r.inceput, dupaNume - r.inceput));
                o += " r=\"";
                // The number given in indexeaza, so rows keep the numbering readers gave them even
                // after new rows are spliced in.
                adaugaNumar(o, r.numar);
                o += '"';
                o.append(text.substr(dupaNume, sfarsit - dupaNume));
                poz = sfarsit;
            }
        }
        // The rest of the last stretch, up to the sheetData end tag.
        o.append(text.substr(poz, sfarsitDate_ - poz));
        // New rows numbered past every existing row go last.
        randuriNoi(UINT32_MAX);
        o += coadaAdaugata_;
        // Everything from the sheetData end tag onwards is copied as it was.
        o.append(text.substr(sfarsitDate_));
        return o;
    }

  private:
    // One entry per row start found, in file order.
    struct Rand {
        uint32_t numar;
        size_t inceput;  // offset of the row's start tag
        bool areNumar;
    };

    // End of the row (one past its end tag), the end of the rows when it has none.
    size_t sfarsitRand(std::string_view text, const Rand& r) const {
        const size_t start = sfarsitTag(text, r.inceput);
        // A start tag with no end, or one running past the data, makes the row end where the data
        // ends.
        if (start == std::string_view::npos || start > sfarsitDate_) return sfarsitDate_;
        // A self-closed "<row/>" ends at its own start tag.
        if (text[start - 2] == '/') return start;
        // The first row end tag after the start is taken as this row's end.
        const size_t inchidere = cauta(text, "</" + prefix_ + "row", start, sfarsitDate_);
        if (inchidere == std::string_view::npos) return sfarsitDate_;
        const size_t gt = text.find('>', inchidere);
        return gt == std::string_view::npos ? sfarsitDate_ : gt + 1;
    }
    // A row being edited, as its own document, together with the index in randuri_ of the row it
    // replaces, or -1.
    struct RandSchimbat {
        std::unique_ptr<pugi::xml_document> doc;
        int index;  // in randuri_, -1 for a new row
    };

    // The first call for a row number builds its tree; later calls return the same tree, so
    // several writes to one row parse it once.
    pugi::xml_node randSchimbat(std::string_view text, uint32_t numar) {
        auto s = schimbate_.find(numar);
        if (s == schimbate_.end()) {
            RandSchimbat r{std::make_unique<pugi::xml_document>(), -1};
            const auto o =
                std::lower_bound(ordine_.begin(), ordine_.end(), std::make_pair(numar, size_t{0}));
            if (o != ordine_.end() && o->first == numar) {
                r.index = static_cast<int>(o->second);
                const Rand& vechi = randuri_[o->second];
                // Only the row's own bytes are parsed, read as UTF-8.
                r.doc->load_buffer(text.data() + vechi.inceput,
                                   sfarsitRand(text, vechi) - vechi.inceput, kCitireXml,
                                   pugi::encoding_utf8);
            }
            pugi::xml_node rand = r.doc->document_element();
            // A new row, or one whose text gave no element, starts as an empty row element with
            // the part's prefix.
            if (!rand) rand = r.doc->append_child((prefix_ + "row").c_str());
            // The row always carries its number, so the output does not depend on the rows around
            // it.
            if (!rand.attribute("r")) rand.append_attribute("r").set_value(numar);
            // A row's span is only a hint for readers; a stale one is worse than none.
            rand.remove_attribute("spans");
            s = schimbate_.emplace(numar, std::move(r)).first;
        }
        return s->second.doc->document_element();
    }

    static void salveaza(std::string& o, const RandSchimbat& r) {
        ScriitorText s;
        // Raw format with no declaration, so the row is spliced in as a fragment with no
        // whitespace added.
        r.doc->save(s, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
        o += s.text;
    }

    std::string prefix_;
    // Offset where copying of the head stops and the rows' area begins.
    size_t cap_ = 0;
    // Empty unless sheetData was self-closed, as is coadaAdaugata_.
    std::string capAdaugat_;
    // inceputDate_ and sfarsitDate_ enclose the rows, between sheetData's start and end tags.
    size_t inceputDate_ = 0;
    size_t sfarsitDate_ = 0;
    std::string coadaAdaugata_;
    std::pair<size_t, size_t> dimensiune_{0, 0};  // offset and length of the dimension's ref
    Pozitie minim_, maxim_;
    std::vector<Rand> randuri_;
    std::vector<std::pair<uint32_t, size_t>> ordine_;  // row number -> index, sorted
    // Changed and new rows by number. xml depends on the map's order to place new rows ascending.
    std::map<uint32_t, RandSchimbat> schimbate_;
};

// Content types for Nou's package: overrides for the workbook, styles and first sheet parts.
const char* const kSablonTipuri =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "</Types>";

// Package relationships pointing at the workbook part.
const char* const kSablonRelatii =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

// One sheet, Sheet1, linked through rId1, which kSablonRelatiiRegistru defines.
const char* const kSablonRegistru =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<bookViews><workbookView activeTab=\"0\"/></bookViews>"
    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

// The worksheet must stay rId1 to match the r:id in kSablonRegistru.
const char* const kSablonRelatiiRegistru =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

// One font, fills none and gray125, one border and one cell format. StilNou appends after these,
// so its first style gets index 1.
const char* const kSablonStiluri =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/>"
    "<family val=\"2\"/><scheme val=\"minor\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "</cellStyleXfs>"
    "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
    "xfId=\"0\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

}  // namespace

// Everything a workbook holds in memory: parts in archive order, sheets in the workbook's order,
// and the names of the workbook, relationships and styles parts.
struct Registru::Date {
    // Raw bytes live in continut and the parsed tree in dom once asked for. schimbat means the
    // tree is saved in place of the bytes; stearsa parts are skipped by lookup and by save.
    struct Parte {
        std::string nume;
        std::string continut;
        std::unique_ptr<pugi::xml_document> dom;
        bool schimbat = false;
        bool stearsa = false;
        int foaieNoua = -1;      // index in `foi` of the new sheet whose text this part is
        int foaieDeschisa = -1;  // index in `foi` of the opened sheet written in this part
    };
    // A sheet as listed in the workbook. At most one of noua and deschisa is set: incarca runs
    // only for a sheet without noua.
    struct Foaie {
        std::string nume;
        std::string parte;     // empty when the target part is missing
        bool deCalcul = true;  // a worksheet; chart sheets hold no cells
        std::unique_ptr<FoaieText> noua;
        // An opened sheet, once a cell of it is written.
        std::unique_ptr<FoaieDeschisa> deschisa;
    };

    std::vector<Parte> parti;
    std::vector<Foaie> foi;
    std::string registru;  // the workbook part's name
    std::string relatii;   // its relationships part
    std::string stiluri;   // the styles part, empty when there is none
    // Index of the active tab, taken from and written to workbookView's activeTab.
    int activa = 0;

    // Exact match first, then a comparison through faraMajuscule.
    Parte* parte(std::string_view nume) {
        for (auto& p : parti) {
            if (!p.stearsa && p.nume == nume) return &p;
        }
        // Part names are not case-sensitive in the package format.
        const std::string cautat = faraMajuscule(nume);
        for (auto& p : parti) {
            if (!p.stearsa && faraMajuscule(p.nume) == cautat) return &p;
        }
        return nullptr;
    }

    // Parses lazily and caches the tree. encoding_auto lets pugixml detect the part's encoding.
    Sau<pugi::xml_document*> dom(std::string_view nume) {
        Parte* p = parte(nume);
        if (!p) return {nullptr, Eroare::cu("lipsește partea " + std::string(nume))};
        if (!p->dom) {
            auto d = std::make_unique<pugi::xml_document>();
            const auto r = d->load_buffer(p->continut.data(), p->continut.size(), kCitireXml,
                                          pugi::encoding_auto);
            if (!r) {
                return {nullptr, Eroare::cu("partea " + std::string(nume) +
                                            " nu este XML: " + r.description())};
            }
            p->dom = std::move(d);
        }
        // The tree is owned by the Parte, and Salveaza resets it.
        return {p->dom.get(), {}};
    }

    // The same as `dom`, for a part that is about to change.
    Sau<pugi::xml_document*> schimba(std::string_view nume) {
        auto d = dom(nume);
        // The part is marked only when it parsed, so one that fails keeps its bytes.
        if (d) parte(nume)->schimbat = true;
        return d;
    }

    // Relies on citesteStructura having parsed the workbook part.
    pugi::xml_node radacinaRegistru() { return parte(registru)->dom->document_element(); }

    // Exact name first, then case-insensitive; -1 when there is no such sheet.
    int index(std::string_view nume) const {
        for (size_t i = 0; i < foi.size(); ++i) {
            if (foi[i].nume == nume) return static_cast<int>(i);
        }
        const std::string cautat = faraMajuscule(nume);
        for (size_t i = 0; i < foi.size(); ++i) {
            if (faraMajuscule(foi[i].nume) == cautat) return static_cast<int>(i);
        }
        return -1;
    }

    Eroare citesteStructura();
    Eroare verificaNume(std::string_view nume, int exceptie) const;
    Sau<Foaie*> foaieDeCalcul(std::string_view nume);
    Eroare incarca(Foaie& f);
    pugi::xml_node celulaDom(Foaie& f, Pozitie p);
    Eroare scrie(std::string_view foaie, std::string_view celula, const Valoare& v);
    void stergeLantCalcul();
};

namespace {

// Reads each zip entry into a Parte, in archive order, and stops at the first error. All entries
// together may inflate to at most kLimitaDezarhivare bytes, which is 1 GiB.
Sau<std::vector<Registru::Date::Parte>> citesteArhiva(const std::string& cale) {
    using Parte = Registru::Date::Parte;
    int cod = 0;
    zip_t* z = zip_open(cale.c_str(), ZIP_RDONLY, &cod);
    if (!z) {
        zip_error_t e;
        // A failed open yields only an error code, turned into text through a zip_error_t.
        zip_error_init_with_code(&e, cod);
        std::string text = zip_error_strerror(&e);
        zip_error_fini(&e);
        return {{}, Eroare::cu(text)};
    }
    std::vector<Parte> parti;
    Eroare eroare;
    uint64_t ramas = kLimitaDezarhivare;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n && !eroare; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // An entry that cannot be described, or has no name, fails the read.
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !st.name) {
            eroare = Eroare::cu(zip_strerror(z));
            break;
        }
        Parte p;
        p.nume = st.name;
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (!f) {
            eroare = Eroare::cu(p.nume + ": " + zip_strerror(z));
            break;
        }
        // Room to grow a little: a changed sheet is rebuilt in its predecessor's memory.
        if ((st.valid & ZIP_STAT_SIZE) && st.size <= ramas) {
            // An eighth more plus 64 bytes: an 8000-byte part reserves 9064.
            p.continut.reserve(st.size + st.size / 8 + 64);
        }
        // Reads in 64 KiB chunks on the stack.
        char tampon[1 << 16];
        for (;;) {
            const zip_int64_t citit = zip_fread(f, tampon, sizeof tampon);
            if (citit < 0) {
                eroare = Eroare::cu(p.nume + ": " + zip_file_strerror(f));
                break;
            }
            if (citit == 0) break;
            // The limit counts bytes actually inflated, not declared sizes.
            if (static_cast<uint64_t>(citit) > ramas) {
                eroare = Eroare::cu("arhiva se dezarhivează în prea mulți octeți");
                break;
            }
            ramas -= static_cast<uint64_t>(citit);
            p.continut.append(tampon, static_cast<size_t>(citit));
        }
        // Each entry is closed, including after a read error.
        zip_fclose(f);
        parti.push_back(std::move(p));
    }
    // Closes without writing anything, since the archive was opened read-only.
    zip_discard(z);
    if (eroare) return {{}, eroare};
    return {std::move(parti), {}};
}

}  // namespace

// Follows the package relationships to the workbook part, then the workbook's relationships to
// each sheet part and to styles. Sets registru, relatii, stiluri, foi and activa, and leaves those
// three parts parsed in the cache.
Eroare Registru::Date::citesteStructura() {
    auto pachet = dom("_rels/.rels");
    if (!pachet) return Eroare::cu("nu este un registru Excel: " + pachet.eroare.text());
    copii(pachet.valoare->document_element(), "Relationship", [&](pugi::xml_node r) {
        // The first officeDocument relationship is used; the Type is matched by its ending, so any
        // namespace URI ending that way passes.
        if (registru.empty() && terminaCu(r.attribute("Type").value(), "/officeDocument")) {
            // Resolved from the root (an empty source), so "xl/workbook.xml" stays as it is.
            registru = rezolva("", r.attribute("Target").value());
        }
    });
    if (registru.empty())
        return Eroare::cu("nu este un registru Excel: lipsește partea principală");
    auto carte = dom(registru);
    if (!carte) return Eroare::cu("nu este un registru Excel: " + carte.eroare.text());
    const pugi::xml_node radacina = carte.valoare->document_element();
    // Compared by local name, so a prefixed root passes.
    if (local(radacina.name()) != "workbook") {
        return Eroare::cu("nu este un registru Excel: partea principală nu este un registru");
    }
    relatii = relatiileLui(registru);
    auto rel = dom(relatii);
    if (!rel) return Eroare::cu("nu este un registru Excel: " + rel.eroare.text());

    // Keyed by relationship Id. std::less<> lets a string_view be looked up without a copy.
    std::map<std::string, std::pair<std::string, std::string>, std::less<>>
        tinte;  // id -> tip, parte
    copii(rel.valoare->document_element(), "Relationship", [&](pugi::xml_node r) {
        const std::string tip = r.attribute("Type").value();
        const std::string parte = rezolva(registru, r.attribute("Target").value());
        // When several relationships are styles, the last one wins.
        if (terminaCu(tip, "/styles")) stiluri = parte;
        tinte[r.attribute("Id").value()] = {tip, parte};
    });
    // A sheet whose r:id matches nothing, or whose part is absent, keeps an empty parte, and
    // foaieDeCalcul refuses it.
    copii(copil(radacina, "sheets"), "sheet", [&](pugi::xml_node s) {
        Foaie f;
        f.nume = s.attribute("name").value();
        const auto t = tinte.find(std::string_view(atributRelatie(s, "id").value()));
        if (t != tinte.end()) {
            // Anything but a worksheet relationship is listed but holds no cells.
            f.deCalcul = terminaCu(t->second.first, "/worksheet");
            if (parte(t->second.second)) f.parte = t->second.second;
        }
        foi.push_back(std::move(f));
    });
    if (pugi::xml_node v = copil(copil(radacina, "bookViews"), "workbookView")) {
        // as_int(0) gives 0 when the attribute is absent or not a number.
        activa = v.attribute("activeTab").as_int(0);
    }
    return {};
}

// exceptie is the index of the sheet being renamed, which is left out of the duplicate check, or
// -1.
Eroare Registru::Date::verificaNume(std::string_view nume, int exceptie) const {
    if (nume.empty()) return Eroare::cu("numele foii nu poate fi gol");
    // Length is counted in UTF-16 units, not bytes.
    if (lungimeUtf16(nume) > 31) return Eroare::cu("numele foii are peste 31 de caractere");
    if (nume.find_first_of(":\\/?*[]") != std::string_view::npos) {
        return Eroare::cu("numele foii nu poate conține : \\ / ? * [ ]");
    }
    if (nume.front() == '\'' || nume.back() == '\'') {
        return Eroare::cu("numele foii nu poate începe sau se termina cu apostrof");
    }
    // Duplicates are found without regard to case, so "Data" clashes with "DATA".
    const std::string cautat = faraMajuscule(nume);
    for (size_t i = 0; i < foi.size(); ++i) {
        if (static_cast<int>(i) != exceptie && faraMajuscule(foi[i].nume) == cautat) {
            return Eroare::cu("există deja foaia \"" + foi[i].nume + "\"");
        }
    }
    return {};
}

// These are defined here, where Date is complete, because unique_ptr must see the full type to
// destroy it.
Registru::Registru(std::unique_ptr<Date> date) : date_(std::move(date)) {}
Registru::Registru(Registru&&) noexcept = default;
Registru& Registru::operator=(Registru&&) noexcept = default;
Registru::~Registru() = default;

// Builds a one-sheet workbook from the templates above, then reads its structure as if it had been
// opened.
Registru Registru::Nou() {
    auto d = std::make_unique<Date>();
    auto parte = [&](const char* nume, const char* radacina) {
        Date::Parte p;
        p.nume = nume;
        p.continut = std::string(kDeclaratie) + radacina;
        d->parti.push_back(std::move(p));
    };
    parte("[Content_Types].xml", kSablonTipuri);
    parte("_rels/.rels", kSablonRelatii);
    parte("xl/workbook.xml", kSablonRegistru);
    parte("xl/_rels/workbook.xml.rels", kSablonRelatiiRegistru);
    parte("xl/styles.xml", kSablonStiluri);
    // No text: at save time the sheet's FoaieText supplies it.
    parte("xl/worksheets/sheet1.xml", "");
    // Links the sheet part to foi[0], which citesteStructura creates below.
    d->parti.back().foaieNoua = 0;
    // The templates are this file's own: reading them cannot fail.
    d->citesteStructura();
    // citesteStructura filled foi[0] from the template; this turns it into a new sheet.
    d->foi[0].noua = std::make_unique<FoaieText>();
    return Registru(std::move(d));
}

// On failure the returned Registru carries no Date, and only the error is meant to be used.
Sau<Registru> Registru::Deschide(const std::string& cale) {
    auto parti = citesteArhiva(cale);
    if (!parti) return {Registru(nullptr), parti.eroare};
    auto d = std::make_unique<Date>();
    d->parti = std::move(parti.valoare);
    if (Eroare e = d->citesteStructura()) return {Registru(nullptr), e};
    return {Registru(std::move(d)), {}};
}

std::vector<std::string> Registru::Foi() const {
    std::vector<std::string> nume;
    for (const auto& f : date_->foi) nume.push_back(f.nume);
    return nume;
}

int Registru::FoaieActiva() const {
    return date_->activa;
}

int Registru::IndexFoaie(std::string_view nume) const {
    return date_->index(nume);
}

Eroare Registru::RedenumesteFoaie(std::string_view vechi, std::string_view nou) {
    const int i = IndexFoaie(vechi);
    if (i < 0) return Eroare::cu("nu există foaia \"" + std::string(vechi) + "\"");
    // The name is cleaned with caractereXml before checking, so the checked name is the one
    // stored.
    const std::string curat = caractereXml(nou);
    if (Eroare e = date_->verificaNume(curat, i)) return e;
    auto carte = date_->schimba(date_->registru);
    if (!carte) return carte.eroare;
    pugi::xml_node foaie = copil(copil(carte.valoare->document_element(), "sheets"), "sheet");
    // Steps to the i-th sheet element, skipping other siblings; foi was filled from these elements
    // in the same order.
    for (int k = 0; k < i; ++k) {
        do {
            foaie = foaie.next_sibling();
        } while (foaie && local(foaie.name()) != "sheet");
    }
    foaie.attribute("name").set_value(curat.c_str());
    date_->foi[static_cast<size_t>(i)].nume = curat;
    return {};
}

Eroare Registru::FoaieNoua(std::string_view nume) {
    Date& d = *date_;
    const std::string curat = caractereXml(nume);
    if (Eroare e = d.verificaNume(curat, -1)) return e;
    // All three parts are parsed before any change, so a failure here alters nothing.
    auto carte = d.dom(d.registru);
    auto rel = d.dom(d.relatii);
    auto tipuri = d.dom(kTipuri);
    for (const auto* r : {&carte, &rel, &tipuri}) {
        if (!*r) return r->eroare;
    }

    const std::string dosar = dosarul(d.registru) + "worksheets/";
    // Counts up from the sheet count plus one past names in use: with sheet1 to sheet3 taken, the
    // new part is sheet4.xml.
    size_t k = d.foi.size() + 1;
    while (d.parte(dosar + "sheet" + std::to_string(k) + ".xml")) ++k;
    const std::string parte = dosar + "sheet" + std::to_string(k) + ".xml";

    pugi::xml_node relatii = rel.valoare->document_element();
    std::string id;
    // Counts up from the number of relationships plus one until an Id is free: with rId1 and rId2
    // in use, rId3.
    for (size_t m = static_cast<size_t>(numarCopii(relatii, "Relationship")) + 1;; ++m) {
        id = "rId" + std::to_string(m);
        bool folosit = false;
        copii(relatii, "Relationship",
              [&](pugi::xml_node r) { folosit = folosit || id == r.attribute("Id").value(); });
        if (!folosit) break;
    }
    pugi::xml_node r = relatii.append_child((prefix(relatii) + "Relationship").c_str());
    r.append_attribute("Id").set_value(id.c_str());
    r.append_attribute("Type").set_value((std::string(kNsRelatii) + "/worksheet").c_str());
    // Relative to the workbook part, as its other targets are.
    const std::string tinta = parte.substr(dosarul(d.registru).size());
    r.append_attribute("Target").set_value(tinta.c_str());

    pugi::xml_node t = tipuri.valoare->document_element();
    pugi::xml_node o = t.append_child((prefix(t) + "Override").c_str());
    // PartName is absolute from the package root, hence the leading "/".
    o.append_attribute("PartName").set_value(("/" + parte).c_str());
    o.append_attribute("ContentType").set_value(std::string(kTipFoaieContinut).c_str());

    pugi::xml_node radacina = carte.valoare->document_element();
    pugi::xml_node foi = copil(radacina, "sheets");
    if (!foi) foi = radacina.append_child((prefix(radacina) + "sheets").c_str());
    unsigned idFoaie = 0;
    // The new sheetId is one past the highest in use; ids need not be contiguous.
    copii(foi, "sheet",
          [&](pugi::xml_node s) { idFoaie = std::max(idFoaie, s.attribute("sheetId").as_uint()); });
    // The relationships prefix is found or declared on the root before the attribute using it is
    // written.
    const std::string pr = prefixRelatii(radacina);
    pugi::xml_node s = foi.append_child((prefix(radacina) + "sheet").c_str());
    s.append_attribute("name").set_value(curat.c_str());
    s.append_attribute("sheetId").set_value(idFoaie + 1);
    s.append_attribute((pr + "id").c_str()).set_value(id.c_str());

    // The three parts are marked only after every edit is in place.
    for (const char* p : {d.registru.c_str(), d.relatii.c_str(), kTipuri.data()})
        d.parte(p)->schimbat = true;
    Date::Foaie f;
    f.nume = curat;
    f.parte = parte;
    f.noua = std::make_unique<FoaieText>();
    d.foi.push_back(std::move(f));
    // The new part holds no text. foaieNoua ties it to the sheet just added, whose FoaieText fills
    // it at save time.
    Date::Parte p;
    p.nume = parte;
    p.foaieNoua = static_cast<int>(d.foi.size() - 1);
    d.parti.push_back(std::move(p));
    return {};
}

// Finds a sheet that can hold cells, indexing an opened sheet on first use.
Sau<Registru::Date::Foaie*> Registru::Date::foaieDeCalcul(std::string_view nume) {
    const int i = index(nume);
    if (i < 0) return {nullptr, Eroare::cu("nu există foaia \"" + std::string(nume) + "\"")};
    Foaie& f = foi[static_cast<size_t>(i)];
    if (!f.deCalcul || (f.parte.empty() && !f.noua)) {
        return {nullptr, Eroare::cu("foaia \"" + f.nume + "\" nu are celule")};
    }
    // Indexing happens once per sheet; later calls reuse the FoaieDeschisa.
    if (!f.noua && !f.deschisa) {
        if (Eroare e = incarca(f)) return {nullptr, e};
    }
    return {&f, {}};
}

Eroare Registru::Date::incarca(Foaie& f) {
    Parte* p = parte(f.parte);
    if (!p) return Eroare::cu("lipsește partea " + f.parte);
    auto d = std::make_unique<FoaieDeschisa>();
    if (Eroare e = d->indexeaza(p->continut))
        return Eroare::cu("foaia \"" + f.nume + "\": " + e.text());
    // The index comes from the pointer's place in the foi vector. The part then knows which sheet
    // builds its saved text.
    p->foaieDeschisa = static_cast<int>(&f - foi.data());
    f.deschisa = std::move(d);
    return {};
}

pugi::xml_node Registru::Date::celulaDom(Foaie& f, Pozitie p) {
    // Passes the part's original text, into which the opened sheet's offsets point.
    return f.deschisa->celula(parte(f.parte)->continut, p);
}

Eroare Registru::Date::scrie(std::string_view foaie, std::string_view celula, const Valoare& v) {
    const auto p = citesteReferinta(celula);
    if (!p) return referintaGresita(celula);
    if ((v.tip == Valoare::Tip::text || v.tip == Valoare::Tip::formula) &&
        v.text.size() > kMaxText && lungimeUtf16(v.text) > kMaxText) {
        return Eroare::cu("textul are peste 32767 de caractere, cât încape într-o celulă");
    }
    auto f = foaieDeCalcul(foaie);
    if (!f) return f.eroare;
    // A new sheet takes the value as text directly, with no tree.
    if (f.valoare->noua) {
        f.valoare->noua->scrie(*p, v);
        return {};
    }
    pugi::xml_node c = celulaDom(*f.valoare, *p);
    // The first cell of a shared formula holds the text the others are derived from; without
    // it they would be damaged.
    if (pugi::xml_node formula = copil(c, "f");
        formula && std::string_view(formula.attribute("t").value()) == "shared" &&
        std::string_view(formula.attribute("ref").value()).find(':') != std::string_view::npos) {
        return Eroare::cu("celula poartă formula comună a celulelor " +
                          std::string(formula.attribute("ref").value()) +
                          " și nu poate fi schimbată singură");
    }
    const std::string pr = prefix(c);
    // Every attribute except r and s is dropped, including the old t, so the cell keeps its place
    // and style and takes the new value's type afresh.
    for (pugi::xml_attribute a = c.first_attribute(); a;) {
        // The next attribute is taken before removal, since removal ends the current handle.
        pugi::xml_attribute urm = a.next_attribute();
        if (std::string_view(a.name()) != "r" && std::string_view(a.name()) != "s")
            c.remove_attribute(a);
        a = urm;
    }
    while (c.first_child()) c.remove_child(c.first_child());
    switch (v.tip) {
        case Valoare::Tip::text: {
            c.append_attribute("t").set_value("inlineStr");
            pugi::xml_node t = c.append_child((pr + "is").c_str()).append_child((pr + "t").c_str());
            if (pastreazaSpatii(v.text)) t.append_attribute("xml:space").set_value("preserve");
            // The tree holds the raw text; pugixml escapes it when the row is saved.
            t.text().set(caractereXml(v.text).c_str());
            break;
        }
        case Valoare::Tip::numar: {
            std::string n;
            adaugaReal(n, v.numar);
            c.append_child((pr + "v").c_str()).text().set(n.c_str());
            break;
        }
        case Valoare::Tip::logic:
            c.append_attribute("t").set_value("b");
            c.append_child((pr + "v").c_str()).text().set(v.logic ? "1" : "0");
            break;
        case Valoare::Tip::formula:
            // No cached value is written, as in FoaieText.
            c.append_child((pr + "f").c_str()).text().set(caractereXml(v.text).c_str());
            break;
    }
    return {};
}

Eroare Registru::SeteazaText(std::string_view foaie, std::string_view celula,
                             std::string_view text) {
    Valoare v;
    v.tip = Valoare::Tip::text;
    v.text = text;
    return date_->scrie(foaie, celula, v);
}

Eroare Registru::SeteazaNumar(std::string_view foaie, std::string_view celula, double numar) {
    // NaN and infinities have no form as a cell value.
    if (!std::isfinite(numar)) return Eroare::cu("numărul nu este finit");
    Valoare v;
    v.tip = Valoare::Tip::numar;
    v.numar = numar;
    return date_->scrie(foaie, celula, v);
}

Eroare Registru::SeteazaLogic(std::string_view foaie, std::string_view celula, bool logic) {
    Valoare v;
    v.tip = Valoare::Tip::logic;
    v.logic = logic;
    return date_->scrie(foaie, celula, v);
}

Eroare Registru::SeteazaFormula(std::string_view foaie, std::string_view celula,
                                std::string_view formula) {
    Valoare v;
    v.tip = Valoare::Tip::formula;
    v.text = formula;
    return date_->scrie(foaie, celula, v);
}

// Appends a cell format to cellXfs and returns its index, for SeteazaStil to use. Each call adds
// new entries, even for a style equal to an earlier one.
Sau<int> Registru::StilNou(const StilCelula& stil) {
    Date& d = *date_;
    if (d.stiluri.empty()) return {-1, Eroare::cu("registrul nu are o parte de stiluri")};
    auto doc = d.dom(d.stiluri);
    if (!doc) return {-1, doc.eroare};
    const pugi::xml_node radacina = doc.valoare->document_element();
    const std::string pr = prefix(radacina);
    pugi::xml_node fonturi = copil(radacina, "fonts");
    pugi::xml_node umpleri = copil(radacina, "fills");
    pugi::xml_node formate = copil(radacina, "cellXfs");
    if (!fonturi || !umpleri || !formate) {
        return {-1, Eroare::cu("partea de stiluri nu are fonturi, umpleri sau formate")};
    }
    // Marked before editing, so the changed tree is what gets saved.
    d.parte(d.stiluri)->schimbat = true;

    int font = 0;
    if (stil.aldin) {
        // The bold font is a copy of the first font, keeping its size, colour and name. With one
        // font present, the copy gets index 1.
        pugi::xml_node primul = copil(fonturi, "font");
        pugi::xml_node nou =
            primul ? fonturi.append_copy(primul) : fonturi.append_child((pr + "font").c_str());
        if (!copil(nou, "b")) nou.prepend_child((pr + "b").c_str());
        // The new font is the last, so its index is the count minus one.
        font = numarCopii(fonturi, "font") - 1;
        actualizeazaNumar(fonturi, "font");
    }
    int umplere = 0;
    if (!stil.umplere.empty()) {
        pugi::xml_node model =
            umpleri.append_child((pr + "fill").c_str()).append_child((pr + "patternFill").c_str());
        model.append_attribute("patternType").set_value("solid");
        model.append_child((pr + "fgColor").c_str())
            .append_attribute("rgb")
            .set_value(("FF" + caractereXml(stil.umplere)).c_str());
        model.append_child((pr + "bgColor").c_str()).append_attribute("indexed").set_value(64);
        umplere = numarCopii(umpleri, "fill") - 1;
        actualizeazaNumar(umpleri, "fill");
    }
    pugi::xml_node xf = formate.append_child((pr + "xf").c_str());
    xf.append_attribute("numFmtId").set_value(0);
    xf.append_attribute("fontId").set_value(font);
    xf.append_attribute("fillId").set_value(umplere);
    xf.append_attribute("borderId").set_value(0);
    xf.append_attribute("xfId").set_value(0);
    // applyFont and applyFill are set only when a non-default entry was added.
    if (font) xf.append_attribute("applyFont").set_value(1);
    if (umplere) xf.append_attribute("applyFill").set_value(1);
    actualizeazaNumar(formate, "xf");
    // Index of the new xf, counting from 0.
    return {numarCopii(formate, "xf") - 1, {}};
}

Eroare Registru::SeteazaStil(std::string_view foaie, std::string_view prima,
                             std::string_view ultima, int stil) {
    const auto a = citesteReferinta(prima);
    if (!a) return referintaGresita(prima);
    const auto b = citesteReferinta(ultima);
    if (!b) return referintaGresita(ultima);
    if (stil < 0) return Eroare::cu("stil necunoscut");
    // The corners may come in any order: "C3" and "A1" give A1 to C3.
    const Pozitie sus{std::min(a->rand, b->rand), std::min(a->coloana, b->coloana)};
    const Pozitie jos{std::max(a->rand, b->rand), std::max(a->coloana, b->coloana)};
    auto f = date_->foaieDeCalcul(foaie);
    if (!f) return f.eroare;
    if (f.valoare->noua) {
        f.valoare->noua->stilizeaza(sus, jos, stil);
        return {};
    }
    // Each cell of the range is created when missing, so a large range adds many cells.
    for (uint32_t r = sus.rand; r <= jos.rand; ++r) {
        for (uint32_t c = sus.coloana; c <= jos.coloana; ++c) {
            pugi::xml_node celula = date_->celulaDom(*f.valoare, {r, c});
            pugi::xml_attribute s = celula.attribute("s");
            if (!s) s = celula.append_attribute("s");
            s.set_value(stil);
        }
    }
    return {};
}

Eroare Registru::IngheataPanouri(std::string_view foaie, uint32_t coloane, uint32_t randuri) {
    // The counts must leave at least one column and one row unfrozen.
    if (coloane >= kMaxColoane || randuri >= kMaxRanduri) return Eroare::cu("panouri prea mari");
    auto f = date_->foaieDeCalcul(foaie);
    if (!f) return f.eroare;
    // Opened sheets keep their sheetView text as read.
    if (!f.valoare->noua) return Eroare::cu("panourile se îngheață doar în foile noi");
    f.valoare->noua->ingheata(coloane, randuri);
    return {};
}

Eroare Registru::LatimeColoane(std::string_view foaie, std::string_view prima,
                               std::string_view ultima, double latime) {
    const uint32_t a = citesteColoana(prima);
    const uint32_t b = citesteColoana(ultima);
    if (a == 0 || b == 0) return Eroare::cu("coloană greșită");
    // Widths outside 0 to 255, and NaN, are refused.
    if (!std::isfinite(latime) || latime < 0 || latime > 255) {
        return Eroare::cu("lățimea unei coloane este între 0 și 255");
    }
    auto f = date_->foaieDeCalcul(foaie);
    if (!f) return f.eroare;
    if (!f.valoare->noua) return Eroare::cu("lățimea coloanelor se stabilește doar în foile noi");
    f.valoare->noua->latime(std::min(a, b), std::max(a, b), latime);
    return {};
}

Eroare Registru::SeteazaFoaieActiva(int index) {
    Date& d = *date_;
    if (index < 0 || static_cast<size_t>(index) >= d.foi.size()) {
        return Eroare::cu("nu există foaia cu numărul " + std::to_string(index));
    }
    auto carte = d.schimba(d.registru);
    if (!carte) return carte.eroare;
    pugi::xml_node radacina = carte.valoare->document_element();
    const std::string pr = prefix(radacina);
    pugi::xml_node vederi = copil(radacina, "bookViews");
    if (!vederi) {
        pugi::xml_node foi = copil(radacina, "sheets");
        // A new bookViews goes before sheets, or at the end when there is no sheets element.
        vederi = foi ? radacina.insert_child_before((pr + "bookViews").c_str(), foi)
                     : radacina.append_child((pr + "bookViews").c_str());
    }
    pugi::xml_node vedere = copil(vederi, "workbookView");
    if (!vedere) vedere = vederi.append_child((pr + "workbookView").c_str());
    pugi::xml_attribute a = vedere.attribute("activeTab");
    if (!a) a = vedere.append_attribute("activeTab");
    a.set_value(index);
    // firstSheet is moved back when it lies past the active tab, so the active tab stays in view.
    if (pugi::xml_attribute prima = vedere.attribute("firstSheet");
        prima && prima.as_int() > index) {
        prima.set_value(index);
    }
    d.activa = index;
    return {};
}

// Asks readers to recalculate all formulas on load, which gives a value to formulas written
// without one. If the workbook part cannot be parsed, nothing changes.
void Registru::CalculLaDeschidere() {
    Date& d = *date_;
    auto carte = d.schimba(d.registru);
    if (!carte) return;
    pugi::xml_node radacina = carte.valoare->document_element();
    pugi::xml_node calcul = copil(radacina, "calcPr");
    if (!calcul) {
        // calcPr has its place in the workbook's sequence: after these, before the rest.
        pugi::xml_node dupa;
        for (const char* nume :
             {"fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews",
              "sheets", "functionGroups", "externalReferences", "definedNames"}) {
            if (pugi::xml_node n = copil(radacina, nume)) dupa = n;
        }
        const std::string nume = prefix(radacina) + "calcPr";
        // Goes after the last element of the list that is present, or first when there is none.
        calcul = dupa ? radacina.insert_child_after(nume.c_str(), dupa)
                      : radacina.prepend_child(nume.c_str());
    }
    pugi::xml_attribute a = calcul.attribute("fullCalcOnLoad");
    if (!a) a = calcul.append_attribute("fullCalcOnLoad");
    // The value is set even if the attribute already existed.
    a.set_value("1");
}

// The calculation chain lists the cells that hold formulas; after cells changed it may name
// cells that no longer do, which the reader reports as damage. Without it the reader rebuilds
// it.
void Registru::Date::stergeLantCalcul() {
    auto rel = dom(relatii);
    if (!rel) return;
    pugi::xml_node relatiiRad = rel.valoare->document_element();
    // The next sibling is taken before a possible removal.
    for (pugi::xml_node r = relatiiRad.first_child(); r;) {
        pugi::xml_node urm = r.next_sibling();
        if (terminaCu(r.attribute("Type").value(), "/calcChain")) {
            const std::string lant = rezolva(registru, r.attribute("Target").value());
            relatiiRad.remove_child(r);
            parte(relatii)->schimbat = true;
            // Marking the part deleted makes both lookup and save skip it.
            if (Parte* p = parte(lant)) p->stearsa = true;
            if (auto tipuri = dom(kTipuri)) {
                pugi::xml_node t = tipuri.valoare->document_element();
                for (pugi::xml_node o = t.first_child(); o;) {
                    pugi::xml_node dupa = o.next_sibling();
                    // Compared without regard to case, against the absolute form "/" plus the part
                    // name.
                    if (faraMajuscule(o.attribute("PartName").value()) ==
                        faraMajuscule("/" + lant)) {
                        t.remove_child(o);
                        parte(kTipuri)->schimbat = true;
                    }
                    o = dupa;
                }
            }
        }
        r = urm;
    }
}

Eroare Registru::Salveaza(const std::string& cale) {
    Date& d = *date_;
    bool foiSchimbate = false;
    // The chain is removed once any opened sheet was reached for writing; new sheets do not
    // trigger it.
    for (const auto& f : d.foi) foiSchimbate = foiSchimbate || f.deschisa;
    if (foiSchimbate) d.stergeLantCalcul();

    std::vector<parteZip> iesire;
    iesire.reserve(d.parti.size());
    // Carries one opened sheet's old buffer to the next, so a rebuilt sheet reuses memory.
    std::string reciclat;
    for (auto& p : d.parti) {
        if (p.stearsa) continue;
        parteZip z;
        z.nume = p.nume;
        if (p.foaieNoua >= 0) {
            // The sheet's text is moved out. It is marked as the selected tab when its index
            // equals activa.
            z.continut = std::move(*d.foi[static_cast<size_t>(p.foaieNoua)].noua)
                             .xml(p.foaieNoua == d.activa);
        } else if (p.foaieDeschisa >= 0) {
            z.continut = d.foi[static_cast<size_t>(p.foaieDeschisa)].deschisa->xml(
                p.continut, std::move(reciclat));
            // Its old text's pages are already in memory: the next changed sheet is written
            // there instead of into fresh pages.
            reciclat = std::move(p.continut);
        } else if (p.dom && p.schimbat) {
            ScriitorText s;
            p.dom->save(s, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
            // The tree is released as soon as it has been written out.
            p.dom.reset();
            z.continut = std::move(s.text);
        } else {
            // Unchanged parts go out as read, including parts that were parsed but not changed.
            z.continut = std::move(p.continut);
        }
        iesire.push_back(std::move(z));
    }
    // Every part and sheet has been handed over, so the object keeps none of them.
    d.parti.clear();
    d.foi.clear();
    return scrieZip(cale, iesire);
}

// Column number to letters, e.g. 28 gives "AB" and 0 gives "".
std::string LitereColoana(uint32_t coloana) {
    std::string o;
    adaugaLitere(o, coloana);
    return o;
}

// Column comes first here, unlike Pozitie: NumeCelula(28, 5) gives "AB5".
std::string NumeCelula(uint32_t coloana, uint32_t rand) {
    std::string o;
    adaugaReferinta(o, {rand, coloana});
    return o;
}

}  // namespace velmora
