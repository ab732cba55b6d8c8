/*
 * Turns Markdown into a Word package, either as a new seven-part archive or by splicing new body
 * XML into an existing one. blocuriMarkdown splits the Markdown into blocks, adaugaElement renders
 * each block as WordprocessingML paragraphs or a table, and adaugaRunuri turns inline pieces into
 * runs. A new file joins the fixed XML parts, the generated document part and the two property
 * parts, then hands them all to scrieZip. Appending reads every archive entry into memory with
 * citesteIntrari, inserts the new body before the final section properties or the body end, and
 * rewrites the whole archive with scrieZip.
 */
#include "client/scriitoare/scrie_word.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "client/baza/extinde.hpp"
#include "client/scriitoare/cale_document.hpp"
#include "client/scriitoare/esc.hpp"
#include "client/scriitoare/markdown.hpp"
#include "client/scriitoare/proprietati.hpp"
#include "client/scriitoare/scrie_zip.hpp"

namespace velmora {
namespace {

// Prepended to every part built in this file, both the fixed ones through parte and the document
// part; its trailing newline is the only one in each of those parts.
constexpr std::string_view kDeclaratie =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Content types: a default for each of the .rels and .xml extensions, plus overrides for four
// parts by name; each overridden name matches an entry pushed in ScrieWord.
constexpr std::string_view kTipuri =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
    "Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "<Override PartName=\"/docProps/core.xml\" "
    "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
    "<Override PartName=\"/docProps/app.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
    "</Types>";

// Package-level relationships from the root to the document part and the two property parts; the
// Targets are the entry names used in ScrieWord.
constexpr std::string_view kRelatii =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
    "core-properties\" Target=\"docProps/core.xml\"/>"
    "<Relationship Id=\"rId3\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "extended-properties\" Target=\"docProps/app.xml\"/></Relationships>";

// The document part's own relationships, stored under word/_rels; the target is relative to word/,
// hence plain styles.xml.
constexpr std::string_view kRelatiiDocument =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

// Document-wide defaults, so generated paragraphs carry no style reference: the run size 22 is in
// half-points, like the sizes marimeTitlu returns, and plain paragraphs repeat the same spacing
// after of 120 directly.
constexpr std::string_view kStiluri =
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" "
    "w:eastAsia=\"Calibri\" w:cs=\"Calibri\"/><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:lang "
    "w:val=\"ro-RO\"/></w:rPr></w:rPrDefault>"
    "<w:pPrDefault><w:pPr><w:spacing w:after=\"120\" w:line=\"264\" "
    "w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
    "w:val=\"Normal\"/><w:qFormat/></w:style></w:styles>";

// Opening of the document part up to and including <w:body>; adaugaCorp appends the blocks right
// after it.
constexpr std::string_view kInceputDocument =
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";

// Closes the body with a single section and then the document; adaugaInWord later inserts appended
// content just before this <w:sectPr.
constexpr std::string_view kSfarsitDocument =
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" w:right=\"1417\" "
    "w:bottom=\"1417\" w:left=\"1417\" w:header=\"708\" w:footer=\"708\" "
    "w:gutter=\"0\"/></w:sectPr></w:body></w:document>";

// Tail of one border element; adaugaElement prefixes it with "<w:" and a side name, so all six
// table borders share the same attributes.
constexpr std::string_view kChenar =
    " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"999999\"/>";

// Run size for a heading level, in half-points: level 1 gives 36, 2 gives 30, 3 gives 26, and
// every other value, including levels 4 to 6, falls back to 24.
int marimeTitlu(int nivel) {
    switch (nivel) {
        case 1:
            return 36;
        case 2:
            return 30;
        case 3:
            return 26;
        default:
            return 24;
    }
}

// Emits one <w:r> per piece from bucatiInline, each with an rPr even when it is empty. Bold comes
// from the piece or from `aldin` (a whole heading or header cell); italic and code come only from
// the piece. A size is written only when `marime` > 0, so plain text inherits the document
// default. Text goes through adaugaEsc, and xml:space preserve keeps leading and trailing spaces.
void adaugaRunuri(std::string& o, std::string_view text, bool aldin, int marime) {
    for (const bucata& b : bucatiInline(text)) {
        o += "<w:r><w:rPr>";
        if (b.aldin || aldin) o += "<w:b/>";
        if (b.cursiv) o += "<w:i/>";
        if (b.cod) o += "<w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\" w:cs=\"Consolas\"/>";
        if (marime > 0)
            fmt::format_to(std::back_inserter(o), "<w:sz w:val=\"{0}\"/><w:szCs w:val=\"{0}\"/>",
                           marime);
        o += "</w:rPr><w:t xml:space=\"preserve\">";
        adaugaEsc(o, b.text);
        o += "</w:t></w:r>";
    }
}

// Renders one block by its tip. An unrecognised tip, or a table with no rows, appends nothing, yet
// adaugaCorp still counts that block.
void adaugaElement(std::string& o, const bloc& b) {
    if (b.tip == "par") {
        o += "<w:p><w:pPr><w:spacing w:after=\"120\"/></w:pPr>";
        adaugaRunuri(o, b.text, false, 0);
        o += "</w:p>";
    } else if (b.tip == "titlu") {
        // Headings get keepNext and an outline level one below the Markdown level: "# Unu" has
        // nivel 1 and becomes outlineLvl 0.
        fmt::format_to(std::back_inserter(o),
                       "<w:p><w:pPr><w:keepNext/><w:spacing w:before=\"240\" w:after=\"120\"/>"
                       "<w:outlineLvl w:val=\"{}\"/></w:pPr>",
                       b.nivel - 1);
        adaugaRunuri(o, b.text, true, marimeTitlu(b.nivel));
        o += "</w:p>";
    } else if (b.tip == "lista" || b.tip == "numerotat") {
        // Default marker for bulleted items; numbered items replace it below.
        std::string marcaj = "\xE2\x80\xA2";
        std::string_view text = b.text;
        if (b.tip == "numerotat") {
            // For numbered items the text holds the number, a NUL, then the item text: "3) x"
            // gives marker "3." and text "x". Without a NUL, the whole text becomes the marker and
            // the item text is empty.
            size_t nul = text.find('\0');
            marcaj = std::string(text.substr(0, nul)) + ".";
            text = nul == std::string_view::npos ? std::string_view() : text.substr(nul + 1);
        }
        // The tab stop and the left indent both sit at 720 plus 360 per nesting level, with a 360
        // hanging indent, so the marker hangs left and the tab lines up the text: level 0 gives
        // 720, level 1 gives 1080.
        int indent = 720 + 360 * b.nivel;
        fmt::format_to(std::back_inserter(o),
                       "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"{0}\"/></w:tabs>"
                       "<w:spacing w:after=\"60\"/><w:ind w:left=\"{0}\" w:hanging=\"360\"/>"
                       "</w:pPr><w:r><w:t xml:space=\"preserve\">",
                       indent);
        adaugaEsc(o, marcaj);
        o += "</w:t></w:r><w:r><w:tab/></w:r>";
        adaugaRunuri(o, text, false, 0);
        o += "</w:p>";
    } else if (b.tip == "tabel" && !b.randuri.empty()) {
        // The widest row sets the column count. 9000 is shared out by integer division, so three
        // columns get 3000 each and seven get 1285, leaving the remainder unused.
        size_t coloane = 0;
        for (const auto& r : b.randuri) coloane = std::max(coloane, r.size());
        const int latime = 9000 / static_cast<int>(coloane);
        o += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>";
        for (const char* latura : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
            o += "<w:";
            o += latura;
            o += kChenar;
        }
        o += "</w:tblBorders><w:tblCellMar><w:left w:w=\"100\" w:type=\"dxa\"/><w:right "
             "w:w=\"100\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tblGrid>";
        for (size_t k = 0; k < coloane; ++k)
            fmt::format_to(std::back_inserter(o), "<w:gridCol w:w=\"{}\"/>", latime);
        o += "</w:tblGrid>";
        // Row 0 is the header: its cells are shaded and their runs bold. Rows shorter than coloane
        // are padded with cells holding only an empty paragraph, so every row has the same number
        // of cells.
        for (size_t r = 0; r < b.randuri.size(); ++r) {
            const bool antet = r == 0;
            o += "<w:tr>";
            for (size_t k = 0; k < coloane; ++k) {
                fmt::format_to(std::back_inserter(o),
                               "<w:tc><w:tcPr><w:tcW w:w=\"{}\" w:type=\"dxa\"/>", latime);
                if (antet) o += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"EFEAE0\"/>";
                o += "</w:tcPr><w:p>";
                if (k < b.randuri[r].size()) adaugaRunuri(o, b.randuri[r][k], antet, 0);
                o += "</w:p></w:tc>";
            }
            o += "</w:tr>";
        }
        // Each table is followed by an empty paragraph, which readers see as one more paragraph
        // after the table.
        o += "</w:tbl><w:p/>";
    }
}

// WordprocessingML is about ten times the Markdown it comes from. Reserving that much up front
// spares the copies (and fresh pages) of a growing string; pages never written cost nothing.
size_t rezervaCorp(std::string_view markdown) {
    return markdown.size() * 12;
}
// Length of the fixed text around the body of a new document part; ScrieWord adds it to
// rezervaCorp when reserving.
constexpr size_t kRezervaFixa =
    kDeclaratie.size() + kInceputDocument.size() + kSfarsitDocument.size();

// Appends the body of `markdown` to `o`; returns the number of blocks.
int adaugaCorp(std::string& o, std::string_view markdown) {
    // The count covers every parsed block, including those adaugaElement renders as nothing;
    // callers compare it with zero to refuse empty input.
    std::vector<bloc> blocuri = blocuriMarkdown(markdown);
    for (const bloc& b : blocuri) adaugaElement(o, b);
    return static_cast<int>(blocuri.size());
}

// Prefixes a root element with the XML declaration to make a complete part.
std::string parte(std::string_view radacina) {
    std::string s(kDeclaratie);
    s += radacina;
    return s;
}

// Reads every entry of an archive into memory, in archive order.
struct arhivaCitita {
    // Owns the open archive, so every early return in citesteIntrari releases it; zip_discard
    // closes without writing anything back.
    zip_t* z = nullptr;
    ~arhivaCitita() {
        if (z) zip_discard(z);
    }
};

// Reads each entry by index into a name and its bytes. The first failure, whether opening, naming,
// opening an entry, reading or closing, sets r.eroare and returns, with the entries read so far
// left in r.valoare.
Sau<std::vector<parteZip>> citesteIntrari(const std::string& cale) {
    Sau<std::vector<parteZip>> r;
    int cod = 0;
    arhivaCitita a;
    // Read-only open: a non-zip file, an empty file or a folder fails here, and the libzip code
    // becomes a message that names the path.
    a.z = zip_open(cale.c_str(), ZIP_RDONLY, &cod);
    if (!a.z) {
        zip_error_t e;
        zip_error_init_with_code(&e, cod);
        r.eroare = Eroare::cu(fmt::format("nu pot deschide {}: {}", cale, zip_error_strerror(&e)));
        zip_error_fini(&e);
        return r;
    }
    zip_int64_t numar = zip_get_num_entries(a.z, 0);
    // A negative count is clamped to zero for reserve, and the loop then runs no times.
    r.valoare.reserve(static_cast<size_t>(std::max<zip_int64_t>(numar, 0)));
    for (zip_int64_t i = 0; i < numar; ++i) {
        // ZIP_FL_ENC_RAW returns the name bytes as stored, without converting their encoding.
        const char* nume = zip_get_name(a.z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!nume) {
            r.eroare = Eroare::cu(zip_strerror(a.z));
            return r;
        }
        parteZip p{nume, {}};
        zip_stat_t st;
        // The stated size only sizes the buffer, capped at 64 MiB, so a large stated size
        // allocates at most that much up front; the read loop appends however many bytes actually
        // arrive.
        if (zip_stat_index(a.z, static_cast<zip_uint64_t>(i), 0, &st) == 0 &&
            (st.valid & ZIP_STAT_SIZE))
            p.continut.reserve(std::min<zip_uint64_t>(st.size, 64u << 20));
        zip_file_t* f = zip_fopen_index(a.z, static_cast<zip_uint64_t>(i), 0);
        if (!f) {
            r.eroare = Eroare::cu(zip_strerror(a.z));
            return r;
        }
        // Reads in 64 KiB chunks until zip_fread returns 0 at the end or a negative value on
        // error.
        char buf[1 << 16];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0)
            p.continut.append(buf, static_cast<size_t>(n));
        if (n < 0) {
            r.eroare = Eroare::cu(zip_file_strerror(f));
            zip_fclose(f);
            return r;
        }
        // Closing checks the CRC of what was read.
        if (int rc = zip_fclose(f); rc != 0) {
            zip_error_t e;
            zip_error_init_with_code(&e, rc);
            r.eroare = Eroare::cu(zip_error_strerror(&e));
            zip_error_fini(&e);
            return r;
        }
        r.valoare.push_back(std::move(p));
    }
    return r;
}

}  // namespace

std::string runuriWord(std::string_view text, bool aldin, int marime) {
    std::string o;
    adaugaRunuri(o, text, aldin, marime);
    return o;
}

corpWordului corpWord(std::string_view markdown) {
    corpWordului c;
    c.corp.reserve(rezervaCorp(markdown));
    c.blocuri = adaugaCorp(c.corp, markdown);
    return c;
}

Eroare adaugaInWord(const std::string& cale, std::string_view corp) {
    Sau<std::vector<parteZip>> intrari = citesteIntrari(cale);
    if (!intrari) return intrari.eroare;
    bool gasit = false;
    // Only entries named word/document.xml are changed; every other entry keeps its bytes and its
    // place in the vector written back.
    for (parteZip& p : intrari.valoare) {
        if (p.nume != "word/document.xml") continue;
        gasit = true;
        // The last <w:sectPr is chosen when there is no </w:body> or the last one is not before
        // it. If the last sectPr comes after </w:body>, or there is none, the text goes just
        // before </w:body>. With neither marker, the function returns before anything is written.
        size_t sect = p.continut.rfind("<w:sectPr");
        size_t corpSfarsit = p.continut.rfind("</w:body>");
        size_t unde;
        if (sect != std::string::npos && (corpSfarsit == std::string::npos || corpSfarsit >= sect))
            unde = sect;
        else if (corpSfarsit != std::string::npos)
            unde = corpSfarsit;
        else
            return Eroare::cu("documentul nu are corp (word/document.xml neobișnuit)");
        // Inserting before the section properties keeps them after all body content, with the new
        // blocks following the old ones.
        p.continut.insert(unde, corp);
    }
    if (!gasit)
        return Eroare::cu(
            fmt::format("{} nu e un document Word (lipsește word/document.xml)", cale));
    // The whole archive is rewritten from memory with the edited document part.
    return scrieZip(cale, intrari.valoare);
}

std::string ScrieWord(const std::string& caleData, const std::string& markdown, bool adauga) {
    // The tests show extinde resolving a leading ~ to HOME. The extension check runs on the whole
    // resulting path, so "dosar.docx/Raport" is refused, while an upper-case .DOCX passes.
    const std::string cale = extinde(caleData);
    if (!areExtensia(cale, ".docx")) return "eroare: write_word scrie doar fișiere .docx";

    struct stat st;
    // Appending happens only when something exists at the path. lstat also succeeds for a folder,
    // which then fails in citesteIntrari; when lstat fails, the call falls through and writes a
    // new document.
    if (adauga && ::lstat(cale.c_str(), &st) == 0) {
        corpWordului c = corpWord(markdown);
        // Empty content is refused before the file is opened, so the existing package stays
        // untouched.
        if (c.blocuri == 0) return "eroare: nu mi-ai dat niciun conținut";
        if (Eroare e = adaugaInWord(cale, c.corp)) return "eroare: " + e.text();
        return fmt::format("am adăugat {} blocuri la finalul documentului {}", c.blocuri, cale);
    }

    // The document part is built in one string, the body straight into it, so the largest
    // buffer is the XML itself.
    std::string document(kDeclaratie);
    // The reserve covers the declaration already in the string, the body opening and closing, and
    // the body estimate.
    document.reserve(kRezervaFixa + rezervaCorp(markdown));
    document += kInceputDocument;
    int blocuri = adaugaCorp(document, markdown);
    // Nothing has been written when this returns, so empty or whitespace-only Markdown creates no
    // file.
    if (blocuri == 0) return "eroare: nu mi-ai dat niciun conținut";
    document += kSfarsitDocument;

    // The document name taken from the path becomes the core title; the tests show Raport.DOCX
    // titled Raport.
    auto [core, app] = proprietati(numeDocument(cale), "Microsoft Office Word");
    std::vector<parteZip> parti;
    // Seven entries in the order the package test checks: content types, the two relationship
    // parts, styles, the document and the two property parts.
    parti.reserve(7);
    parti.push_back({"[Content_Types].xml", parte(kTipuri)});
    parti.push_back({"_rels/.rels", parte(kRelatii)});
    parti.push_back({"word/_rels/document.xml.rels", parte(kRelatiiDocument)});
    parti.push_back({"word/styles.xml", parte(kStiluri)});
    parti.push_back({"word/document.xml", std::move(document)});
    parti.push_back({"docProps/core.xml", std::move(core)});
    parti.push_back({"docProps/app.xml", std::move(app)});
    // All parts go to scrieZip in one call; any error text is returned after the "eroare: "
    // prefix.
    if (Eroare e = scrieZip(cale, parti)) return "eroare: " + e.text();
    return fmt::format("am scris documentul Word {} ({} blocuri)", cale, blocuri);
}

}  // namespace velmora
