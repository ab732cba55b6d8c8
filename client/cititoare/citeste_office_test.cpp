/*
 * Tests CitesteOffice and the shared helpers tabelMD and taieSpatii. Small XML builders make
 * minimal Word, sheet and slide parts, and the Office fixture zips them into a temporary directory
 * before reading them back. The cases cover dispatch by extension, home expansion, Word styles and
 * truncation, and Excel sheet resolution and row limits. They also cover slide ordering with
 * notes, malformed or oversized packages, and the archive's inflation budget.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "client/cititoare/ajutor_test.hpp"
#include "client/cititoare/arhiva.hpp"
#include "client/cititoare/citeste_office.hpp"
#include "client/cititoare/text_cititor.hpp"

namespace velmora {
namespace {

using fixturi::DosarTemporar;
using fixturi::IntrareZip;

// The w: namespace declaration is kept separate because the entity case builds its own root
// element around it.
constexpr const char* kNsW =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

std::string documentWord(const std::string& corp) {
    return std::string("<?xml version=\"1.0\"?><w:document ") + kNsW + "><w:body>" + corp +
           "</w:body></w:document>";
}

// With an empty style no pPr is written, so the paragraph is plain; otherwise pStyle carries the
// style name as w:val.
std::string paragraf(const std::string& text, const std::string& stil = "") {
    std::string p = "<w:p>";
    if (!stil.empty()) p += "<w:pPr><w:pStyle w:val=\"" + stil + "\"/></w:pPr>";
    return p + "<w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

std::string foaie(const std::string& randuri) {
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" +
           randuri + "</sheetData></worksheet>";
}

// Cells use inline strings, so a sheet built this way needs no sharedStrings part.
std::string celula(const std::string& ref, const std::string& text) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// The root name is a parameter so the same builder makes notes parts ("p:notes"). The trailing
// grouped shape sits under grpSp, off the sp path the slide reader follows, so "grupat" must never
// appear in any expected output.
std::string slide(const std::vector<std::string>& runuri, const std::string& radacina = "p:sld") {
    std::string s = "<" + radacina +
                    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
                    "<p:cSld><p:spTree><p:sp><p:txBody><a:p>";
    for (const auto& r : runuri) s += "<a:r><a:t>" + r + "</a:t></a:r>";
    return s +
           "</a:p></p:txBody></p:sp><p:grpSp><p:sp><p:txBody><a:p><a:r><a:t>grupat</a:t>"
           "</a:r></a:p></p:txBody></p:sp></p:grpSp></p:spTree></p:cSld></" +
           radacina + ">";
}

class Office : public ::testing::Test {
  protected:
    // Writes the zip built from the entries under the fixture's temporary directory and returns
    // its full path.
    std::string pachet(const std::string& nume, const std::vector<IntrareZip>& intrari) {
        const std::string cale = dosar_ / nume;
        fixturi::scrieFisier(cale, fixturi::zipDin(intrari));
        return cale;
    }
    std::string citeste(const std::string& nume, const std::vector<IntrareZip>& intrari) {
        return CitesteOffice(pachet(nume, intrari));
    }
    DosarTemporar dosar_;
};

// The extension is matched case-insensitively, but the message quotes the path unchanged. A path
// without an extension, a dot in a directory name and the empty path all report an empty
// extension, which leaves two spaces after the colon.
TEST_F(Office, AlegeCititorulDupaExtensie) {
    const struct {
        std::string cale, asteptat;
    } cazuri[] = {
        {"/d/Raport.DOC",
         "Format vechi (.doc), neacceptat. Salvează fișierul ca .docx, sau convertește-l: soffice "
         "--headless --convert-to .docx \"/d/Raport.DOC\""},
        {"/d/a.Xls",
         "Format vechi (.xls), neacceptat. Salvează fișierul ca .xlsx, sau "
         "convertește-l: soffice --headless --convert-to .xlsx \"/d/a.Xls\""},
        {"/d/arhiva.zip", "Extensie neacceptată: .zip (accept .xlsx, .docx, .pptx)"},
        {"/d/fara", "Extensie neacceptată:  (accept .xlsx, .docx, .pptx)"},
        {"/d.docx/fara", "Extensie neacceptată:  (accept .xlsx, .docx, .pptx)"},
        {"C:\\d.x\\fara", "Extensie neacceptată:  (accept .xlsx, .docx, .pptx)"},
        {"", "Extensie neacceptată:  (accept .xlsx, .docx, .pptx)"},
    };
    for (const auto& c : cazuri) EXPECT_EQ(CitesteOffice(c.cale), c.asteptat) << c.cale;
}

TEST_F(Office, TildaEsteDosarulAcasa) {
    const char* h = getenv("HOME");
    const std::string vechi = h ? h : "";
    // HOME is pointed at the temporary directory so "~/a.docx" expands into it; the old value is
    // put back right after the two reads.
    setenv("HOME", dosar_.cale().c_str(), 1);
    pachet("a.docx", {{"word/document.xml", documentWord(paragraf("acasă"))}});
    const std::string r = CitesteOffice("~/a.docx");
    // x.ppt does not exist, yet the old-format text is still produced, because the extension is
    // checked before any file access.
    const std::string vechiFormat = CitesteOffice("~/x.ppt");
    setenv("HOME", vechi.c_str(), 1);
    EXPECT_EQ(r, "acasă\n\n");
    EXPECT_NE(vechiFormat.find("\"" + dosar_.cale().string() + "/x.ppt\""), std::string::npos)
        << "the old-format message carries the expanded path: " << vechiFormat;
}

// Rows whose cells are all blank are dropped, and the first remaining row becomes the header.
// Short rows are padded to the widest row, "|" is escaped and newlines become spaces. Cell text is
// not trimmed, so " z " renders as "|  z  |".
TEST(TabelMD, Cazuri) {
    using R = std::vector<std::vector<std::string>>;
    const struct {
        R randuri;
        std::string asteptat;
    } cazuri[] = {
        {{}, "(gol)"},
        {{{" ", ""}, {}}, "(gol)"},
        {{{"a", "b"}, {"c"}}, "| a | b |\n|---|---|\n| c |  |\n"},
        {{{"", ""}, {"x|y", "l1\nl2"}, {"  ", ""}, {" z "}},
         "| x\\|y | l1 l2 |\n|---|---|\n|  z  |  |\n"},
    };
    for (const auto& c : cazuri) EXPECT_EQ(tabelMD(c.randuri), c.asteptat);
}

TEST(TaieSpatii, UnicodeSiAscii) {
    EXPECT_EQ(taieSpatii(" \t\n a b \r\n"), "a b");
    EXPECT_EQ(taieSpatii("\xC2\xA0"
                         "x"
                         "\xE3\x80\x80"),
              "x");                   // no-break space, ideographic
    EXPECT_EQ(taieSpatii("…"), "…");  // shares its lead bytes with the spaces of U+2000..
    EXPECT_EQ(taieSpatii("   "), "");
}

// The script writes a real .docx. The expected text shows heading levels, runs joined within a
// paragraph, and a table cell with an escaped pipe.
TEST_F(Office, WordScrisDePythonDocx) {
    const std::string cale = dosar_ / "raport.docx";
    fixturi::python("docx_exemplu.py", cale);
    EXPECT_EQ(CitesteOffice(cale),
              "# Raport anual\n\n"
              "## Introducere\n\n"
              "Primul rând al doilea\n\n"
              "#### Detalii\n\n"
              "Text simplu, cu diacritice: ăîșțâ.\n\n"
              "| Nume | Valoare |\n|---|---|\n| a\\|b | unudoi |\n\n\n"
              "Final\n\n");
}

// The cases fix the style mapping: "Heading3" gives four hashes, "Heading 9" is capped at six and
// "Title" gives one. "Subtitle" stays plain, while bare "Heading" and "Headingx1" give two. They
// also fix the tab, break, table and malformed-XML behaviour.
TEST_F(Office, WordStiluriSiStructura) {
    const struct {
        const char* nume;
        std::string corp, asteptat;
    } cazuri[] = {
        {"titluri",
         paragraf("a", "Heading3") + paragraf("b", "Heading 9") + paragraf("c", "Title") +
             paragraf("d", "Titlu2") + paragraf("e", "Heading") + paragraf("f", "Subtitle") +
             paragraf("g", "Headingx1"),
         "#### a\n\n###### b\n\n# c\n\n### d\n\n## e\n\nf\n\n## g\n\n"},
        {"tab si rupere",
         "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t></w:r></w:p>", "a\tb c\n\n"},
        {"tabel gol", "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>", "(gol)\n\n"},
        {"tabel imbricat",
         "<w:tbl><w:tr><w:tc>" + paragraf("x") + "<w:tbl><w:tr><w:tc>" + paragraf("in") +
             "</w:tc></w:tr></w:tbl>" + "</w:tc></w:tr><w:tr><w:tc>" + paragraf("y") +
             "</w:tc></w:tr></w:tbl>",
         "| in |\n|---|\n| in |\n| y |\n\n\n"},
        {"stilul nu trece la paragraful urmator",
         "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr></w:p>" + paragraf("simplu"),
         "simplu\n\n"},
        {"xml stricat pastreaza ce era scris",
         paragraf("bun") + "<w:p><w:r><w:t>rupt</w:r></w:p>" + paragraf("pierdut"), "bun\n\n"},
        {"entitate declarata", "", "(document gol)"},
    };
    for (const auto& c : cazuri) {
        std::string xml = documentWord(c.corp);
        // The entity case replaces the whole document with one that declares nested entities. It
        // must read as an empty document, so the entity is never expanded into its text.
        if (std::string(c.nume) == "entitate declarata") {
            xml =
                "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><d><w:p " +
                std::string(kNsW) + "><w:r><w:t>&b;</w:t></w:r></w:p></d>";
        }
        EXPECT_EQ(citeste("d.docx", {{"word/document.xml", xml}}), c.asteptat) << c.nume;
    }
}

TEST_F(Office, WordLungEsteTaiatLaPatruzeciDeMiiDeOcteti) {
    std::string corp;
    // The 5000 paragraphs come to well over 40000 bytes of text. Unlike the PDF reader, this
    // output is cut at exactly 40000 bytes, in mid-paragraph, before the marker is added.
    for (int i = 0; i < 5000; ++i) corp += paragraf("paragraful " + std::to_string(i));
    const std::string r = citeste("lung.docx", {{"word/document.xml", documentWord(corp)}});
    ASSERT_EQ(r.size(), 40000u + std::string("\n…(tăiat)").size());
    EXPECT_EQ(r.substr(0, 28), "paragraful 0\n\nparagraful 1\n\n");
    EXPECT_EQ(r.substr(40000), "\n…(tăiat)");
}

TEST_F(Office, ExcelScrisDeOpenpyxl) {
    const std::string cale = dosar_ / "registru.xlsx";
    fixturi::python("xlsx_exemplu.py", cale);
    // The "Mare" table must stop at row 500, one header row plus 499 body rows.
    std::string mare = "## Foaia: Mare\n| r1 | 1 |\n|---|---|\n";
    for (int i = 2; i <= 500; ++i) {
        mare += "| r" + std::to_string(i) + " | " + std::to_string(i) + " |\n";
    }
    // "departe" sits in column E of the third row, so every row of the Date sheet is padded to
    // five columns. The empty sheet prints "(gol)".
    EXPECT_EQ(CitesteOffice(cale),
              "## Foaia: Date\n"
              "| Produs | Preț | Notă |  |  |\n|---|---|---|---|---|\n"
              "| mere | 3.5 | bune |  |  |\n"
              "| pere | 4 |  |  |  |\n"
              "|  |  |  |  | departe |\n\n\n" +
                  mare + "\n\n## Foaia: Goală\n(gol)\n\n");
}

// The hand-made workbook mixes four kinds of sheet entry: an absolute target, a sheet with no
// relationship, a relationship to a missing part and a relationship to malformed XML. Only the
// first two sheets may appear in the output.
TEST_F(Office, ExcelStructuriFacuteDeMana) {
    const std::string siruri =
        "<sst><si><t>zero</t></si><si><r><t>ri</t></r><r><t>ch</t></r></si><si><t>doi</t>"
        "</si><si><t/></si><si><t>patru</t></si></sst>";
    const std::string registru =
        "<workbook xmlns:r=\"urn:r\"><sheets><sheet name=\"Unu\" r:id=\"rId1\"/>"
        "<sheet name=\"Doi\" r:id=\"rId9\"/><sheet name=\"Lipsă\" r:id=\"rId3\"/>"
        "<sheet name=\"Stricată\" r:id=\"rId4\"/></sheets></workbook>";
    const std::string relatii =
        "<Relationships><Relationship Id=\"rId1\" Target=\"/xl/worksheets/prima.xml\"/>"
        "<Relationship Id=\"rId3\" Target=\"worksheets/nu.xml\"/>"
        "<Relationship Id=\"rId4\" Target=\"xl/worksheets/rupta.xml\"/></Relationships>";
    // Cells out of order are placed by column letter, giving a, b, c. Shared index 7 is past the
    // five strings and -1 and "x" are not valid indices, so all three stay raw. The boolean keeps
    // its value "1". In the third row, a cell with no r and one with r="12" (no letters) are
    // appended in order.
    const std::string prima =
        foaie("<row>" + celula("A1", "a") + celula("C1", "c") + celula("B1", "b") + "</row>" +
              "<row><c r=\"A2\" t=\"s\"><v>7</v></c><c r=\"B2\" t=\"s\"><v>1</v></c>"
              "<c r=\"C2\" t=\"s\"><v>-1</v></c><c r=\"D2\" t=\"s\"><v>x</v></c>"
              "<c r=\"E2\" t=\"b\"><v>1</v></c></row>"
              "<row><c t=\"s\"><v>4</v></c><c r=\"12\"><v>5</v></c></row>");
    // The second sheet has no relationship, so its part is "worksheets/sheet2.xml".
    const std::string adoua = foaie("<row>" + celula("B3", "doar") + "</row>");
    const std::string r =
        citeste("m.xlsx", {{"xl/sharedStrings.xml", siruri},
                           {"xl/workbook.xml", registru},
                           {"xl/_rels/workbook.xml.rels", relatii},
                           {"xl/worksheets/prima.xml", prima},
                           {"xl/worksheets/sheet2.xml", adoua},
                           {"xl/worksheets/rupta.xml", foaie("<row><c><v>x</v></row>")}});
    // Row numbers are not kept: B3 of the second sheet becomes the first row, with an empty cell
    // in column A.
    EXPECT_EQ(r,
              "## Foaia: Unu\n"
              "| a | b | c |  |  |\n|---|---|---|---|---|\n"
              "| 7 | rich | -1 | x | 1 |\n"
              "| patru | 5 |  |  |  |\n\n\n"
              "## Foaia: Doi\n|  | doar |\n|---|---|\n\n\n");
}

TEST_F(Office, ExcelFaraRegistruCitesteFoaia1) {
    // With no workbook part the reader falls back to a sheet called Foaia1 at
    // xl/worksheets/sheet1.xml. If that part is missing too, the text is "(registru gol)".
    EXPECT_EQ(citeste("f.xlsx", {{"xl/worksheets/sheet1.xml",
                                  foaie("<row>" + celula("A1", "x") + "</row>")}}),
              "## Foaia: Foaia1\n| x |\n|---|\n\n\n");
    EXPECT_EQ(citeste("g.xlsx", {{"altceva.xml", "<a/>"}}), "(registru gol)");
    EXPECT_EQ(citeste("h.xlsx", {{"xl/worksheets/sheet1.xml", foaie("")}}),
              "## Foaia: Foaia1\n(gol)\n\n");
}

TEST_F(Office, ExcelSiruriStricateNuSuntFolosite) {
    // The shared strings part is cut off before it closes. Its list is therefore discarded, and
    // index 0 is printed as "0" instead of "a".
    EXPECT_EQ(citeste("s.xlsx", {{"xl/sharedStrings.xml", "<sst><si><t>a</t></si><si>"},
                                 {"xl/worksheets/sheet1.xml",
                                  foaie("<row><c r=\"A1\" t=\"s\"><v>0</v></c></row>")}}),
              "## Foaia: Foaia1\n| 0 |\n|---|\n\n\n");
}

TEST_F(Office, ExcelCitesteDoar500DeRanduriSiSePoatePrelungiLaNesfarsit) {
    // The rows after the 500th are never parsed: here they are not even well-formed.
    std::string randuri;
    for (int i = 1; i <= 600; ++i) {
        randuri += "<row>" + celula("A" + std::to_string(i), "r" + std::to_string(i)) + "</row>";
    }
    // The last 30 bytes, the closing of row 600 and of the root, are cut and replaced by invalid
    // markup. The read still succeeds because parsing stops after row 500.
    const std::string xml = foaie(randuri).substr(0, foaie(randuri).size() - 30) + "<<<";
    const std::string r = citeste("600.xlsx", {{"xl/worksheets/sheet1.xml", xml}});
    EXPECT_NE(r.find("| r500 |\n\n\n"), std::string::npos);
    EXPECT_EQ(r.find("r501"), std::string::npos);
}

TEST_F(Office, ExcelColoanaFoarteDepartaNuCosteMemorie) {
    // A reference of twenty Z's gives a huge column number. The row stays sparse, but printing its
    // padding fills the output up to the 40000-byte limit.
    const std::string r = citeste(
        "lat.xlsx",
        {{"xl/worksheets/sheet1.xml",
          foaie("<row>" + celula("A1", "a") + celula("ZZZZZZZZZZZZZZZZZZZZ1", "z") + "</row>")}});
    EXPECT_EQ(r.size(), 40000u + std::string("\n…(tăiat)").size());
    EXPECT_EQ(r.substr(0, 24), "## Foaia: Foaia1\n| a |  ");
}

// Slides sort by the numeric part of their names, so slide10 comes after slide3. Headings count
// positions, making slide10 "Slide 4". The malformed slide3 still gets its heading, and the notes
// part is matched by the same number.
TEST_F(Office, PrezentareOrdineaSlideurilorSiNotele) {
    const std::string r = citeste(
        "p.pptx", {{"ppt/slides/slide10.xml", slide({"zece"})},
                   {"ppt/slides/slide1.xml", slide({"Titlu", " ", "run doi"})},
                   {"ppt/slides/slide2.xml", slide({})},
                   {"ppt/slides/_rels/slide1.xml.rels", "<Relationships/>"},
                   {"ppt/slides/slide3.xml", "<p:sld><p:cSld>"},
                   {"ppt/notesSlides/notesSlide10.xml", slide({" nota", "a "}, "p:notes")}});
    // The whitespace-only run " " is dropped. The note runs " nota" and "a " are joined with a
    // space and trimmed to "nota a".
    EXPECT_EQ(r,
              "## Slide 1\nTitlu\nrun doi\n\n"
              "## Slide 2\n\n"
              "## Slide 3\n\n"
              "## Slide 4\nzece\n_Note vorbitor:_ nota a\n\n");
    EXPECT_EQ(citeste("g.pptx", {{"ppt/presentation.xml", "<p/>"}}), "(prezentare goală)");
}

TEST_F(Office, PrezentareFacutaDeLibreOffice) {
    // VELMORA_SURSA is a macro giving the source tree path at build time.
    const std::string r = CitesteOffice(VELMORA_SURSA "/client/cititoare/fixturi/libreoffice.pptx");
    EXPECT_EQ(r.substr(0, 11), "## Slide 1\n");
    for (const char* cuvant :
         {"Planul anual", "Obiective\nCreștere și ordine", "## Slide 2\nBuget",
          "_Note vorbitor:_ De verificat cu contabilitatea", "Slide 3 încheiere"}) {
        EXPECT_NE(r.find(cuvant), std::string::npos) << cuvant << "\n" << r;
    }
}

// A package whose deflated document bytes are overwritten in the middle.
std::string deflateStricat() {
    std::string corp;
    for (int i = 0; i < 300; ++i) corp += paragraf("text " + std::to_string(i * 7919));
    std::string z = fixturi::zipDin({{"word/document.xml", documentWord(corp)}});
    // A zip local header has a fixed 30 bytes, and the entry name "word/document.xml" is 17 bytes.
    // So when no extra field follows, this overwrites bytes 40 to 79 of the entry's compressed
    // data.
    for (size_t i = 30 + 17 + 40; i < 30 + 17 + 80; ++i) z[i] = static_cast<char>(0xFF);
    return z;
}

// Every bad package still gives a text, and a bounded amount of work.
TEST_F(Office, IntrariStricate) {
    const std::string bun = fixturi::zipDin({{"word/document.xml", documentWord(paragraf("x"))}});
    const std::string bomba = "conținutul dezarhivat depășește 256 MiB";
    // One byte over the 256 MiB budget.
    const size_t mult = (256u << 20) + 1;
    // Packages that declare their inflated size honestly are refused before inflating; the
    // lying kind is counted while inflating (see Arhiva below).
    static const IntrareZip sablon = fixturi::bomba("", "<x>", 1 << 20, "</x>", mult);
    // With declarata left at -1 the template's declared size is kept, so the package is refused
    // before inflating; a non-negative value overrides it.
    const auto bombaIn = [&](const std::string& parte, int64_t declarata = -1) {
        IntrareZip e = sablon;
        e.nume = parte;
        if (declarata >= 0) e.dimensiuneDeclarata = declarata;
        return fixturi::zipDin({e});
    };
    struct caz {
        const char* nume;
        std::string fisier;
        std::string continut;
        std::string inceput;  // what the text must begin with
    };
    const std::vector<caz> cazuri = {
        {"nu e zip", "a.docx", "nu sunt o arhivă", "nu pot deschide fișierul: "},
        {"zip trunchiat", "b.docx", bun.substr(0, bun.size() / 2), "nu pot deschide fișierul: "},
        {"fara parte", "c.docx", fixturi::zipDin({{"altceva.xml", "<a/>"}}),
         "nu găsesc conținutul documentului: lipsește word/document.xml"},
        {"date deflate stricate", "d.docx", deflateStricat(),
         "nu găsesc conținutul documentului: "},
        {"intrare criptata", "e.docx",
         fixturi::zipDin({{"word/document.xml", "x", false, -1, true}}),
         "nu găsesc conținutul documentului: "},
        {"bomba cu dimensiunea declarata", "f.docx", bombaIn("word/document.xml"),
         "eroare: " + bomba},
        {"bomba in siruri", "h.xlsx", bombaIn("xl/sharedStrings.xml"),
         "eroare: " + bomba + " (la partea xl/sharedStrings.xml)"},
        {"bomba in slide", "i.pptx", bombaIn("ppt/slides/slide1.xml"), "eroare: " + bomba},
        {"nume dublat: primul castiga", "j.docx",
         fixturi::zipDin({{"word/document.xml", documentWord(paragraf("primul"))},
                          {"word/document.xml", documentWord(paragraf("al doilea"))}}),
         "primul\n\n"},
        {"fisier gol", "k.pptx", "", "nu pot deschide fișierul: "},
    };
    // Whatever the failure, the reply must start with the expected prefix and stay under 50000
    // bytes.
    for (const auto& c : cazuri) {
        fixturi::scrieFisier(dosar_ / c.fisier, c.continut);
        const std::string r = CitesteOffice(dosar_ / c.fisier);
        EXPECT_EQ(r.substr(0, c.inceput.size()), c.inceput) << c.nume << ": " << r;
        EXPECT_LT(r.size(), 50000u) << c.nume;
    }
    // A directory named like a spreadsheet and a missing file must both fail at opening.
    std::filesystem::create_directory(dosar_ / "dosar.xlsx");
    EXPECT_EQ(CitesteOffice(dosar_ / "dosar.xlsx").rfind("nu pot deschide fișierul: ", 0), 0u);
    EXPECT_EQ(CitesteOffice(dosar_ / "lipsa.pptx").rfind("nu pot deschide fișierul: ", 0), 0u);
}

TEST(Arhiva, BugetulNumaraOctetiiDezarhivatiNuCeiDeclarati) {
    DosarTemporar d;
    // The entry declares 1000 inflated bytes but holds over 3 MiB, so the 1 MiB budget must be
    // enforced on the bytes actually produced.
    IntrareZip minte = fixturi::bomba("parte.xml", "<x>", 3 << 20, "</x>", 1000);
    fixturi::scrieFisier(d / "z.zip", fixturi::zipDin({minte, {"mic.xml", "<y/>"}}));
    auto a = Arhiva::Deschide(d / "z.zip", 1 << 20);
    ASSERT_FALSE(a.eroare) << a.eroare.text();
    size_t primit = 0;
    // The callback only counts bytes; returning true asks for more, so it is the budget that stops
    // the stream.
    const Eroare e = a.valoare.Curge("parte.xml", [&](std::string_view b) {
        primit += b.size();
        return true;
    });
    EXPECT_TRUE(a.valoare.BugetDepasit());
    EXPECT_EQ(e.text(), "conținutul dezarhivat depășește 1 MiB (la partea parte.xml)");
    EXPECT_LE(primit, size_t{1} << 20);
    // The budget is spent for the whole document, not per part.
    EXPECT_TRUE(continutZip(a.valoare, "mic.xml").eroare);
    EXPECT_EQ(continutZip(a.valoare, "nu.xml").eroare.text(), "lipsește nu.xml");
}

}  // namespace
}  // namespace velmora
