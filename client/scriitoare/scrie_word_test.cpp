/*
 * Tests the Word writer at two levels: corpWord output is compared string for string with XML
 * built by small helpers, and ScrieWord packages are checked by unzipping them with the shared
 * test helpers and by reading them back with python-docx through a script. Each test uses its own
 * DosarTemporar, so files never cross between tests. The append tests compare every entry before
 * and after, and the failure tests check that the file on disk is unchanged and that no temporary
 * file is left.
 */
#include "client/scriitoare/scrie_word.hpp"

#include <stdlib.h>

#include <filesystem>
#include <pugixml.hpp>

#include "client/scriitoare/scrie_zip.hpp"
#include "client/scriitoare/test_comun.hpp"

namespace velmora {
namespace {

using namespace std::string_literals;
using test::citesteTot;
using test::citesteZip;
using test::DosarTemporar;
using test::parte;
using test::ruleaza;
using test::scrieTot;

// Same declaration the writer prepends; the package test uses its size to check that the newline
// ending it is the first in each part.
constexpr std::string_view kDeclaratie =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// What python-docx sees in the document: "titlu:", "autor:", then one line per paragraph
// ("P", the list indent as "@left/hanging", then runs as "<flags>text") or table ("T", "R").
std::string citesteWord(const std::string& cale) {
    // Runs the reader script with the path in single quotes; a non-zero exit code fails the test,
    // but the output is still returned for the comparison.
    int cod = 0;
    std::string iesire = ruleaza(
        "/usr/bin/python3 " VELMORA_SURSA "/client/scriitoare/word_citeste.py '" + cale + "'", cod);
    EXPECT_EQ(cod, 0) << iesire;
    return iesire;
}

// Opening of a plain paragraph, matching what adaugaElement writes for tip par.
const std::string kParagraf = "<w:p><w:pPr><w:spacing w:after=\"120\"/></w:pPr>";

// Builds one run the way adaugaRunuri does, with the rPr present even when empty.
std::string run(std::string proprietati, std::string text) {
    return "<w:r><w:rPr>" + proprietati + "</w:rPr><w:t xml:space=\"preserve\">" + text +
           "</w:t></w:r>";
}

// The same half-point size written twice, as sz and szCs.
std::string marime(int m) {
    return "<w:sz w:val=\"" + std::to_string(m) + "\"/><w:szCs w:val=\"" + std::to_string(m) +
           "\"/>";
}

const std::string kConsolas =
    "<w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\" w:cs=\"Consolas\"/>";

// A heading paragraph; outline is the Markdown level minus one.
std::string titlu(int outline, std::string runuri) {
    return "<w:p><w:pPr><w:keepNext/><w:spacing w:before=\"240\" w:after=\"120\"/><w:outlineLvl "
           "w:val=\"" +
           std::to_string(outline) + "\"/></w:pPr>" + runuri + "</w:p>";
}

// A list paragraph: indent is both the tab stop and the left indent, with hanging 360, followed by
// the marker run, a tab run and the item runs.
std::string element(int indent, std::string marcaj, std::string runuri) {
    std::string i = std::to_string(indent);
    return "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"" + i +
           "\"/></w:tabs><w:spacing w:after=\"60\"/><w:ind w:left=\"" + i +
           "\" w:hanging=\"360\"/></w:pPr><w:r><w:t xml:space=\"preserve\">" + marcaj +
           "</w:t></w:r><w:r><w:tab/></w:r>" + runuri + "</w:p>";
}

// One case: the Markdown, the expected block count and the expected body XML.
struct cazCorp {
    std::string markdown;
    int blocuri;
    std::string corp;
};

TEST(CorpWord, BlocksBecomeParagraphsWithDirectFormatting) {
    // Counts and bodies can disagree: "- " is one block with a marker and no runs, and "|---|---|"
    // counts as a block that renders nothing. Indents follow 720 plus 360 per level, so "    - x"
    // lands at 1440 and "  10. zece" at 1080. The last case shows a tab written as a character
    // reference and \x01 replaced.
    const cazCorp cazuri[] = {
        {"", 0, ""},
        {"Text **aldin** și *cursiv* `cod`", 1,
         kParagraf + run("", "Text ") + run("<w:b/>", "aldin") + run("", " și ") +
             run("<w:i/>", "cursiv") + run("", " ") + run(kConsolas, "cod") + "</w:p>"},
        {"# Unu", 1, titlu(0, run("<w:b/>" + marime(36), "Unu"))},
        {"## Doi\n### Trei", 2,
         titlu(1, run("<w:b/>" + marime(30), "Doi")) +
             titlu(2, run("<w:b/>" + marime(26), "Trei"))},
        {"#### Patru `cod` *i*", 1,
         titlu(3, run("<w:b/>" + marime(24), "Patru ") +
                      run("<w:b/>" + kConsolas + marime(24), "cod") +
                      run("<w:b/>" + marime(24), " ") + run("<w:b/><w:i/>" + marime(24), "i"))},
        {"###### Șase", 1, titlu(5, run("<w:b/>" + marime(24), "Șase"))},
        {"- a\n    - x", 2,
         element(720, "\xE2\x80\xA2", run("", "a")) + element(1440, "\xE2\x80\xA2", run("", "x"))},
        {"3) <Trei> & \"x\"", 1, element(720, "3.", run("", "&lt;Trei&gt; &amp; &#34;x&#34;"))},
        {"  10. zece", 1, element(1080, "10.", run("", "zece"))},
        {"- ", 1, element(720, "\xE2\x80\xA2", "")},
        {"|---|---|", 1, ""},
        {"Tab\there \x01", 1, kParagraf + run("", "Tab&#x9;here \xEF\xBF\xBD") + "</w:p>"},
    };
    for (const auto& c : cazuri) {
        SCOPED_TRACE(c.markdown);
        // Each case calls corpWord alone, so blocuri and corp are checked separately; SCOPED_TRACE
        // names the failing Markdown.
        corpWordului r = corpWord(c.markdown);
        EXPECT_EQ(r.blocuri, c.blocuri);
        EXPECT_EQ(r.corp, c.corp);
    }
}

TEST(CorpWord, TablesShareTheWidthAndShadeTheirFirstRow) {
    // The separator row adds no cells. The widest row has three cells, so 9000/3 gives 3000 per
    // column; the header row is shaded and bold with an empty third cell, and the short last row
    // is padded with two empty cells.
    std::string corp = corpWord("| A | B |\n|---|---|\n| 1 | 2 | 3 |\n| x |").corp;
    const std::string chenar = " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"999999\"/>";
    const std::string celula = "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/>";
    const std::string umbra = "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"EFEAE0\"/>";
    std::string asteptat =
        "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders><w:top" + chenar +
        "<w:left" + chenar + "<w:bottom" + chenar + "<w:right" + chenar + "<w:insideH" + chenar +
        "<w:insideV" + chenar +
        "</w:tblBorders><w:tblCellMar><w:left w:w=\"100\" w:type=\"dxa\"/><w:right w:w=\"100\" "
        "w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol "
        "w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>"
        "<w:tr>" +
        celula + umbra + "</w:tcPr><w:p>" + run("<w:b/>", "A") + "</w:p></w:tc>" + celula + umbra +
        "</w:tcPr><w:p>" + run("<w:b/>", "B") + "</w:p></w:tc>" + celula + umbra +
        "</w:tcPr><w:p></w:p></w:tc></w:tr>"
        "<w:tr>" +
        celula + "</w:tcPr><w:p>" + run("", "1") + "</w:p></w:tc>" + celula + "</w:tcPr><w:p>" +
        run("", "2") + "</w:p></w:tc>" + celula + "</w:tcPr><w:p>" + run("", "3") +
        "</w:p></w:tc></w:tr>"
        "<w:tr>" +
        celula + "</w:tcPr><w:p>" + run("", "x") + "</w:p></w:tc>" + celula +
        "</w:tcPr><w:p></w:p></w:tc>" + celula + "</w:tcPr><w:p></w:p></w:tc></w:tr></w:tbl><w:p/>";
    EXPECT_EQ(corp, asteptat);

    // Seven columns: 9000/7 is 1285 by integer division, and the loop counts exactly seven grid
    // columns of that width.
    std::string sapte = corpWord("|1|2|3|4|5|6|7|").corp;
    size_t coloane = 0;
    for (size_t p = 0; (p = sapte.find("<w:gridCol w:w=\"1285\"/>", p)) != std::string::npos; ++p)
        ++coloane;
    EXPECT_EQ(coloane, 7u);
}

TEST(RunuriWord, EmptyTextGivesNoRun) {
    // Empty text yields no run, even with bold and a size; with no bold and size 0 the rPr stays
    // empty.
    EXPECT_EQ(runuriWord("", true, 30), "");
    EXPECT_EQ(runuriWord("x", false, 0), run("", "x"));
}

// Covers each block kind: two headings, a paragraph spread over two lines, a nested list, a
// numbered item and a table with a short row.
const char* kMarkdownComplet =
    "# Raport anual\n"
    "Primul paragraf cu **aldin**, *cursiv* și `cod`.\n"
    "continuare pe rândul doi\n"
    "\n"
    "## Secțiune & <detalii>\n"
    "- unu\n"
    "  - doi\n"
    "1. primul\n"
    "\n"
    "| Nume | Valoare |\n"
    "|------|--------:|\n"
    "| a | 1 |\n"
    "| b |\n"
    "Text după tabel\n";

TEST(ScrieWord, NewDocumentIsReadByPythonDocx) {
    DosarTemporar d;
    std::string cale = d / "sub/Raport.docx";
    // 8 blocks: two headings, one paragraph joined from two lines, three list items, one table and
    // the final paragraph.
    EXPECT_EQ(ScrieWord(cale, kMarkdownComplet, false),
              "am scris documentul Word " + cale + " (8 blocuri)");

    // The table reads as 3 rows by 2 columns with the short row padded, followed by the empty
    // paragraph written after every table. Indents 720 and 1080 are list levels 0 and 1, and the
    // numbered item is at 720. The title is the file name without its folder or extension.
    EXPECT_EQ(
        citesteWord(cale),
        "titlu: Raport\n"
        "autor: Tavo\n"
        "P <b36>Raport anual\n"
        "P <>Primul paragraf cu <b>aldin<>, <i>cursiv<> și <c>cod<>. continuare pe rândul doi\n"
        "P <b30>Secțiune & <detalii>\n"
        "P@720/360 <>\xE2\x80\xA2<>\t<>unu\n"
        "P@1080/360 <>\xE2\x80\xA2<>\t<>doi\n"
        "P@720/360 <>1.<>\t<>primul\n"
        "T 3x2\n"
        "R <b>Nume | <b>Valoare\n"
        "R <>a | <>1\n"
        "R <>b | \n"
        "P \n"
        "P <>Text după tabel\n");
}

TEST(ScrieWord, PackageHasTheSevenPartsInOrderEachOneLineOfWellFormedXml) {
    DosarTemporar d;
    std::string cale = d / "p.docx";
    // Only the start of the message is checked, so the path in it does not matter.
    ASSERT_EQ(ScrieWord(cale, "x", false).rfind("am scris", 0), 0u);
    auto intrari = citesteZip(cale);
    std::vector<std::string> nume;
    for (const auto& e : intrari) {
        SCOPED_TRACE(e.nume);
        nume.push_back(e.nume);
        // Each entry uses method 8 (Deflate) and carries a zero date and time.
        EXPECT_EQ(e.metoda, 8);
        EXPECT_EQ(e.data, 0);
        EXPECT_EQ(e.ora, 0);
        EXPECT_TRUE(e.continut.starts_with(kDeclaratie));
        // The declaration's newline is the first in each part, so the rest of the part sits on one
        // line.
        EXPECT_EQ(e.continut.find('\n'), kDeclaratie.size() - 1);
        pugi::xml_document x;
        // Each part must parse as XML on its own.
        EXPECT_TRUE(x.load_buffer(e.continut.data(), e.continut.size()));
    }
    EXPECT_EQ(nume, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels",
                                              "word/_rels/document.xml.rels", "word/styles.xml",
                                              "word/document.xml", "docProps/core.xml",
                                              "docProps/app.xml"}));
    std::string document = parte(intrari, "word/document.xml");
    // The body ends with a paragraph and then the single section properties, before which appends
    // are inserted.
    EXPECT_TRUE(document.ends_with(
        "</w:p><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" "
        "w:right=\"1417\" w:bottom=\"1417\" w:left=\"1417\" w:header=\"708\" w:footer=\"708\" "
        "w:gutter=\"0\"/></w:sectPr></w:body></w:document>"));
    EXPECT_NE(parte(intrari, "docProps/app.xml").find("<Application>Microsoft Office Word<"),
              std::string::npos);
}

TEST(ScrieWord, RefusalsWriteNothing) {
    struct caz {
        std::string nume, markdown, rezultat;
    };
    // Wrong extensions, including a .docx folder in the middle of the path, and empty or
    // whitespace-only Markdown must all be refused.
    const caz cazuri[] = {
        {"Raport.doc", "x", "eroare: write_word scrie doar fișiere .docx"},
        {"Raport", "x", "eroare: write_word scrie doar fișiere .docx"},
        {"dosar.docx/Raport", "x", "eroare: write_word scrie doar fișiere .docx"},
        {"Raport.docx", "", "eroare: nu mi-ai dat niciun conținut"},
        {"Raport.docx", "\n  \n\t\r\n", "eroare: nu mi-ai dat niciun conținut"},
    };
    for (const auto& c : cazuri) {
        SCOPED_TRACE(c.nume + " " + c.markdown);
        DosarTemporar d;
        // Both the new-document and append branches must refuse, and the temporary folder must
        // still be empty afterwards.
        EXPECT_EQ(ScrieWord(d / c.nume, c.markdown, false), c.rezultat);
        EXPECT_EQ(ScrieWord(d / c.nume, c.markdown, true), c.rezultat);
        EXPECT_TRUE(std::filesystem::is_empty(d.cale()));
    }
}

TEST(ScrieWord, UpperCaseExtensionTildeAndTitle) {
    DosarTemporar d;
    // HOME is saved, pointed at the temporary folder for the tilde, and restored right after the
    // call, before the assertions.
    std::string acasa = getenv("HOME") ? getenv("HOME") : "";
    ::setenv("HOME", d.cale().c_str(), 1);
    std::string r = ScrieWord("~/Raport.DOCX", "x", false);
    ::setenv("HOME", acasa.c_str(), 1);
    // An upper-case .DOCX is accepted and kept as written; the core title is the name without its
    // extension.
    EXPECT_EQ(r, "am scris documentul Word " + (d / "Raport.DOCX") + " (1 blocuri)");
    EXPECT_NE(parte(citesteZip(d / "Raport.DOCX"), "docProps/core.xml").find("<dc:title>Raport<"),
              std::string::npos);
}

TEST(ScrieWord, ControlCharactersAndInvalidUtf8BecomeReplacementCharacters) {
    DosarTemporar d;
    std::string cale = d / "c.docx";
    // \x01 and \x0B, the stray \xFF, the truncated \xC3 and each byte of the surrogate encoding
    // \xED\xA0\x80 each become one replacement character, while \x7F, quotes and markup characters
    // come back unchanged after escaping.
    std::string md =
        "a\x01z \xFF\xC3 \"q\" 'a' <b> & \x7F\n# t\x0B"
        "x\n- \xED\xA0\x80";
    EXPECT_EQ(ScrieWord(cale, md, false).rfind("am scris", 0), 0u);
    const std::string r = "\xEF\xBF\xBD";
    EXPECT_EQ(citesteWord(cale), "titlu: c\nautor: Tavo\nP <>a" + r + "z " + r + r +
                                     " \"q\" 'a' <b> & \x7F\nP <b36>t" + r +
                                     "x\nP@720/360 <>\xE2\x80\xA2<>\t<>" + r + r + r + "\n");
}

TEST(ScrieWord, VeryLongLinesAreWritten) {
    DosarTemporar d;
    std::string cale = d / "lung.docx";
    // 2 << 20 gives a 2 MiB line of x, used both as a list item and at the start of a paragraph.
    std::string lung(2 << 20, 'x');
    ASSERT_EQ(ScrieWord(cale, "- " + lung + "\n" + lung + " **b**", false),
              "am scris documentul Word " + cale + " (2 blocuri)");
    std::string document = parte(citesteZip(cale), "word/document.xml");
    // The list item's run ends its paragraph, so the whole line must appear intact right before
    // </w:t></w:r></w:p>.
    EXPECT_NE(document.find(lung + "</w:t></w:r></w:p>"), std::string::npos);
}

TEST(ScrieWord, UnwritableFolderIsReportedAndLeavesNothing) {
    DosarTemporar d;
    // A regular file stands where a folder is needed, so the write fails; the file keeps its
    // contents and stays the only entry in the folder.
    scrieTot(d / "fisier", "x");
    std::string r = ScrieWord(d / "fisier/Raport.docx", "x", false);
    EXPECT_TRUE(r.starts_with("eroare: ")) << r;
    EXPECT_NE(r.find("fisier"), std::string::npos) << r;
    EXPECT_EQ(citesteTot(d / "fisier"), "x");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d.cale()), {}), 1);
}

TEST(ScrieWord, AppendWhereNothingExistsWritesANewDocument) {
    DosarTemporar d;
    // With nothing at the path, append writes a new document and reports it as written, not
    // appended.
    EXPECT_EQ(ScrieWord(d / "n.docx", "x", true),
              "am scris documentul Word " + (d / "n.docx") + " (1 blocuri)");
}

TEST(ScrieWord, AppendGoesBeforeTheFinalSectionAndKeepsEverythingElse) {
    DosarTemporar d;
    std::string cale = d / "a.docx";
    ASSERT_EQ(ScrieWord(cale, "# Început\nunu", false).rfind("am scris", 0), 0u);
    auto inainte = citesteZip(cale);
    // Two blocks are appended: a paragraph and a list item.
    EXPECT_EQ(ScrieWord(cale, "doi\n\n- trei", true),
              "am adăugat 2 blocuri la finalul documentului " + cale);
    auto dupa = citesteZip(cale);
    // The append keeps the same entries in the same order and leaves every other entry byte for
    // byte as it was.
    ASSERT_EQ(dupa.size(), inainte.size());
    for (size_t i = 0; i < dupa.size(); ++i) {
        EXPECT_EQ(dupa[i].nume, inainte[i].nume);
        if (dupa[i].nume != "word/document.xml") {
            EXPECT_EQ(dupa[i].continut, inainte[i].continut);
        }
    }
    std::string vechi = parte(inainte, "word/document.xml");
    size_t sect = vechi.rfind("<w:sectPr");
    // The new body is exactly corpWord's output, spliced in just before the last <w:sectPr.
    EXPECT_EQ(parte(dupa, "word/document.xml"),
              vechi.substr(0, sect) + corpWord("doi\n\n- trei").corp + vechi.substr(sect));
    EXPECT_EQ(citesteWord(cale),
              "titlu: a\nautor: Tavo\nP <b36>Început\nP <>unu\nP <>doi\nP@720/360 "
              "<>\xE2\x80\xA2<>\t<>trei\n");
}

// A document made by another program, with stored entries, a date and a body without final
// section properties: the new blocks go before "</w:body>", every entry is written again with
// Deflate and no date.
TEST(ScrieWord, AppendToAForeignPackage) {
    DosarTemporar d;
    std::string cale = d / "strain.docx";
    int cod = 0;
    // python-docx builds the package and saves it to the path given as argv[1]; the cod check
    // stops the test if the library is missing or the script fails.
    std::string iesire = ruleaza(
        "/usr/bin/python3 -c \"import docx,sys; x=docx.Document(); x.add_paragraph('strain'); "
        "s=x.element.body.sectPr; x.element.body.remove(s); x.save(sys.argv[1])\" '" +
            cale + "'",
        cod);
    ASSERT_EQ(cod, 0) << iesire;
    auto inainte = citesteZip(cale);
    EXPECT_EQ(ScrieWord(cale, "**nou**", true),
              "am adăugat 1 blocuri la finalul documentului " + cale);
    auto dupa = citesteZip(cale);
    ASSERT_EQ(dupa.size(), inainte.size());
    for (size_t i = 0; i < dupa.size(); ++i) {
        SCOPED_TRACE(dupa[i].nume);
        EXPECT_EQ(dupa[i].nume, inainte[i].nume);
        EXPECT_EQ(dupa[i].metoda, 8);
        EXPECT_EQ(dupa[i].data, 0);
    }
    std::string document = parte(dupa, "word/document.xml");
    EXPECT_NE(document.find(corpWord("**nou**").corp + "</w:body>"), std::string::npos);
    std::string citit = citesteWord(cale);
    // "**nou**" is one bold paragraph, read back after the paragraph already in the package.
    EXPECT_TRUE(citit.ends_with("P <>strain\nP <b>nou\n")) << citit;
}

TEST(AdaugaInWord, BodyWithoutSectionPropertiesOrEndTag) {
    struct caz {
        std::string document, rezultat;
        bool eroare;
    };
    // The third case has its last sectPr after </w:body>, so the text goes before </w:body>. The
    // fourth has no </w:body> and uses the sectPr. The last has neither, so it must fail and leave
    // the file unchanged.
    const caz cazuri[] = {
        {"<w:body><w:p/><w:sectPr/></w:body>", "<w:body><w:p/>NOU<w:sectPr/></w:body>", false},
        {"<w:body><w:p/></w:body>", "<w:body><w:p/>NOU</w:body>", false},
        // Section properties inside the last paragraph, before the final ones.
        {"<w:body><w:p><w:sectPr/></w:p></w:body><w:sectPr/>x",
         "<w:body><w:p><w:sectPr/></w:p>NOU</w:body><w:sectPr/>x", false},
        {"<w:body><w:p/><w:sectPr/>", "<w:body><w:p/>NOU<w:sectPr/>", false},
        {"<w:document/>", "<w:document/>", true},
    };
    for (const auto& c : cazuri) {
        SCOPED_TRACE(c.document);
        DosarTemporar d;
        std::string cale = d / "x.docx";
        // Each case writes a two-entry archive with scrieZip, so only the text of the document
        // part differs.
        ASSERT_FALSE(scrieZip(cale, {{"a.xml", "<a/>"}, {"word/document.xml", c.document}}));
        std::string inainte = citesteTot(cale);
        Eroare e = adaugaInWord(cale, "NOU");
        EXPECT_EQ(static_cast<bool>(e), c.eroare);
        if (c.eroare) {
            EXPECT_EQ(e.text(), "documentul nu are corp (word/document.xml neobișnuit)");
            EXPECT_EQ(citesteTot(cale), inainte);
        } else {
            EXPECT_EQ(parte(citesteZip(cale), "word/document.xml"), c.rezultat);
        }
    }
}

TEST(ScrieWord, AppendFailuresLeaveTheFileAsItWas) {
    struct caz {
        const char* nume;
        std::string (*pregateste)(const std::string& cale);  // returns the expected text
    };
    // Each case breaks the path in a different way and returns the start of the expected message;
    // the folder case checks only the prefix before libzip's own text.
    const caz cazuri[] = {
        {"archive without word/document.xml",
         [](const std::string& cale) {
             EXPECT_FALSE(scrieZip(cale, {{"word/altceva.xml", "<a/>"}}));
             return "eroare: " + cale + " nu e un document Word (lipsește word/document.xml)";
         }},
        {"not a zip archive",
         [](const std::string& cale) {
             scrieTot(cale, "nu sunt zip");
             return "eroare: nu pot deschide " + cale + ": Not a zip archive";
         }},
        {"empty file",
         [](const std::string& cale) {
             scrieTot(cale, "");
             return "eroare: nu pot deschide " + cale + ": Not a zip archive";
         }},
        {"a folder",
         [](const std::string& cale) {
             std::filesystem::create_directory(cale);
             return "eroare: nu pot deschide " + cale + ": ";
         }},
    };
    for (const auto& c : cazuri) {
        SCOPED_TRACE(c.nume);
        DosarTemporar d;
        std::string cale = d / "x.docx";
        std::string asteptat = c.pregateste(cale);
        // Only regular files are compared before and after; the folder case has no contents to
        // compare.
        bool fisier = std::filesystem::is_regular_file(cale);
        std::string inainte = fisier ? citesteTot(cale) : "";
        std::string r = ScrieWord(cale, "text", true);
        EXPECT_TRUE(r.starts_with(asteptat)) << r;
        if (fisier) {
            EXPECT_EQ(citesteTot(cale), inainte);
        }
        // No file with the .velmora-tmp suffix may be left beside the target after a failed
        // append.
        EXPECT_FALSE(std::filesystem::exists(cale + ".velmora-tmp"));
    }
}

TEST(ScrieWord, CorruptEntryIsReportedAndTheFileKept) {
    DosarTemporar d;
    std::string cale = d / "x.docx";
    ASSERT_FALSE(
        scrieZip(cale, {{"word/document.xml", "<w:body>" + std::string(5000, 'a') + "</w:body>"}}));
    std::string date = citesteTot(cale);
    date[60] = static_cast<char>(date[60] ^ 0x55);  // inside the compressed data
    scrieTot(cale, date);
    // The damaged entry fails either while reading or at the CRC check on close, and the append
    // returns before rewriting, so the damaged bytes stay as they were.
    std::string r = ScrieWord(cale, "text", true);
    EXPECT_TRUE(r.starts_with("eroare: ")) << r;
    EXPECT_EQ(citesteTot(cale), date);
}

}  // namespace
}  // namespace velmora
