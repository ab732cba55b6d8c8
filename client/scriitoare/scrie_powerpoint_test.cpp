/*
 * Tests for the PowerPoint writer, from the two XML builders up to a finished file. The paragraph
 * and shape builders are compared with exact strings. Whole packages are then written into a
 * temporary folder, read back from the zip and checked for part order, compression, timestamps,
 * declarations, relationships and content types. Later tests cover slide markup, layout choice,
 * each refusal message, replacing an existing file and a folder that cannot be made. A last test
 * has LibreOffice render a presentation and a Word document to PDF and reads the text back.
 */
#include "client/scriitoare/scrie_powerpoint.hpp"

#include <filesystem>
#include <pugixml.hpp>
#include <set>

#include "client/scriitoare/scrie_word.hpp"
#include "client/scriitoare/test_comun.hpp"

namespace velmora {
namespace {

using test::citesteTot;
using test::citesteZip;
using test::DosarTemporar;
using test::parte;
using test::ruleaza;
using test::scrieTot;

// Every part must begin with this declaration, and its newline must be the only one in the part
// (checked as find('\n') == size() - 1).
constexpr std::string_view kDeclaratie =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Paragraph properties that paragrafPpt emits for a level-0 paragraph when faraBulina is set.
const std::string kFaraBulina = "<a:pPr marL=\"0\" indent=\"0\"><a:buNone/></a:pPr>";

// Expected text run; `atribute` goes inside a:rPr, so " i=\"1\"" builds the run that a *word*
// marker produces.
std::string run(const std::string& text, const std::string& atribute = "") {
    return "<a:r><a:rPr lang=\"ro-RO\" dirty=\"0\"" + atribute + "/><a:t>" + text + "</a:t></a:r>";
}

// DosarTemporar's operator/ joins the folder and `nume` into the path handed to the writer.
std::string scrie(const DosarTemporar& d, const std::string& nume, const std::string& json) {
    return ScriePowerPoint(d / nume, json);
}

TEST(ParagrafPpt, PropertiesAndRuns) {
    struct caz {
        std::string text;
        int nivel;
        bool faraBulina;
        std::string asteptat;
    };
    // Empty text gives no run at all; level 0 writes no lvl attribute; a level with a flush
    // paragraph merges lvl and the margin into one a:pPr; **x** gives b="1", backticks only drop
    // the ticks, the space between markers becomes its own run, and <&> comes out escaped.
    const caz cazuri[] = {
        {"Titlu", 0, true, "<a:p>" + kFaraBulina + run("Titlu") + "</a:p>"},
        {"", 0, true, "<a:p>" + kFaraBulina + "</a:p>"},
        {"x", 0, false, "<a:p>" + run("x") + "</a:p>"},
        {"x", 2, false, "<a:p><a:pPr lvl=\"2\"/>" + run("x") + "</a:p>"},
        {"x", 1, true,
         "<a:p><a:pPr lvl=\"1\" marL=\"0\" indent=\"0\"><a:buNone/></a:pPr>" + run("x") + "</a:p>"},
        {"Vânzări *2024*", 0, false,
         "<a:p>" + run("Vânzări ") + run("2024", " i=\"1\"") + "</a:p>"},
        {"**a** `c` <&>", 0, false,
         "<a:p>" + run("a", " b=\"1\"") + run(" ") + run("c") + run(" &lt;&amp;&gt;") + "</a:p>"},
    };
    for (const auto& c : cazuri) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(paragrafPpt(c.text, c.nivel, c.faraBulina), c.asteptat);
    }
}

TEST(FormaPpt, FrameOnlyWithAnExtent) {
    // A positive cx writes a:xfrm with the offset and extent in the order x, y, cx, cy.
    EXPECT_EQ(formaPpt(3, "Text", "<p:ph idx=\"1\"/>", 1, 2, 3, 4, "<a:p/>"),
              "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"Text\"/><p:cNvSpPr><a:spLocks "
              "noGrp=\"1\"/></p:cNvSpPr><p:nvPr><p:ph idx=\"1\"/></p:nvPr></p:nvSpPr><p:spPr>"
              "<a:xfrm><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/></a:xfrm></p:spPr>"
              "<p:txBody><a:bodyPr/><a:lstStyle/><a:p/></p:txBody></p:sp>");
    // With a zero extent the shape keeps an empty p:spPr, so placement is left to the layout
    // placeholder.
    EXPECT_NE(formaPpt(2, "T", "", 0, 0, 0, 0, "").find("<p:spPr></p:spPr>"), std::string::npos);
}

// The sixteen parts written for every presentation, in the order they are stored; each slide adds
// its XML and its .rels after them (16 + 2 = 18 for one slide).
const std::vector<std::string> kFixe = {
    "[Content_Types].xml",
    "_rels/.rels",
    "ppt/presentation.xml",
    "ppt/_rels/presentation.xml.rels",
    "ppt/presProps.xml",
    "ppt/viewProps.xml",
    "ppt/tableStyles.xml",
    "ppt/theme/theme1.xml",
    "ppt/slideMasters/slideMaster1.xml",
    "ppt/slideMasters/_rels/slideMaster1.xml.rels",
    "ppt/slideLayouts/slideLayout1.xml",
    "ppt/slideLayouts/_rels/slideLayout1.xml.rels",
    "ppt/slideLayouts/slideLayout2.xml",
    "ppt/slideLayouts/_rels/slideLayout2.xml.rels",
    "docProps/core.xml",
    "docProps/app.xml",
};

// Every relationship points at a part of the package and every XML part has a content type:
// a reader would otherwise refuse the file or lose a slide.
void verificaLegaturi(const std::vector<test::intrareCitita>& intrari) {
    // All part names in the zip, used to resolve relationship targets.
    std::set<std::string> nume;
    for (const auto& e : intrari) nume.insert(e.nume);
    pugi::xml_document tipuri;
    ASSERT_TRUE(tipuri.load_string(parte(intrari, "[Content_Types].xml").c_str()));
    std::set<std::string> cuTip;
    // PartName starts with '/', while zip names do not, so the first character is dropped before
    // comparing.
    for (auto o : tipuri.child("Types").children("Override"))
        cuTip.insert(std::string(o.attribute("PartName").value()).substr(1));
    for (const auto& e : intrari) {
        SCOPED_TRACE(e.nume);
        if (e.nume == "[Content_Types].xml") continue;
        // Only Override entries are collected, so every non-.rels part is expected to have its own
        // override.
        if (!e.nume.ends_with(".rels")) {
            EXPECT_TRUE(cuTip.contains(e.nume));
            continue;
        }
        std::filesystem::path sursa = e.nume;
        // Targets are relative to the folder holding the _rels folder: for
        // ppt/slides/_rels/slide1.xml.rels this is ppt/slides, and
        // ../slideLayouts/slideLayout1.xml normalizes to ppt/slideLayouts/slideLayout1.xml; for
        // _rels/.rels it is the package root.
        std::filesystem::path dosar = sursa.parent_path().parent_path();
        pugi::xml_document r;
        ASSERT_TRUE(r.load_string(e.continut.c_str()));
        for (auto rel : r.child("Relationships").children("Relationship")) {
            std::string tinta =
                (dosar / rel.attribute("Target").value()).lexically_normal().generic_string();
            EXPECT_TRUE(nume.contains(tinta)) << tinta;
        }
    }
    // The reverse check: no override may name a part that is absent.
    for (const auto& t : cuTip) EXPECT_TRUE(nume.contains(t)) << t;
}

TEST(ScriePowerPoint, OneSlideGivesEighteenWellFormedParts) {
    DosarTemporar d;
    std::string cale = d / "p.pptx";
    // The "path" key is not used; the file goes to the path passed in, and the message counts the
    // slides.
    EXPECT_EQ(
        scrie(d, "p.pptx",
              R"({"path":"x","slides":[{"title":"Bun venit","bullets":["sub","  mai jos"]}]})"),
        "am scris prezentarea PowerPoint " + cale + " (1 slide-uri)");
    auto intrari = citesteZip(cale);
    std::vector<std::string> nume;
    for (const auto& e : intrari) {
        SCOPED_TRACE(e.nume);
        nume.push_back(e.nume);
        // Method 8 is deflate; a zero date and time keep the bytes identical between runs.
        EXPECT_EQ(e.metoda, 8);
        EXPECT_EQ(e.data, 0);
        EXPECT_EQ(e.ora, 0);
        EXPECT_TRUE(e.continut.starts_with(kDeclaratie));
        EXPECT_EQ(e.continut.find('\n'), kDeclaratie.size() - 1);
        pugi::xml_document x;
        EXPECT_TRUE(x.load_buffer(e.continut.data(), e.continut.size()));
    }
    auto asteptat = kFixe;
    asteptat.push_back("ppt/slides/slide1.xml");
    asteptat.push_back("ppt/slides/_rels/slide1.xml.rels");
    // Part order is compared as well, not just the set of names.
    EXPECT_EQ(nume, asteptat);
    verificaLegaturi(intrari);

    // The first slide uses the ctrTitle and subTitle placeholders without frames, and its lines
    // are flush paragraphs with no bullets; "  mai jos" loses its two leading spaces and becomes
    // level 1.
    EXPECT_EQ(parte(intrari, "ppt/slides/slide1.xml"),
              std::string(kDeclaratie) +
                  "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                  "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\">"
                  "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/>"
                  "<p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext "
                  "cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" cy=\"0\"/>"
                  "</a:xfrm></p:grpSpPr>" +
                  formaPpt(2, "Titlu 1", "<p:ph type=\"ctrTitle\"/>", 0, 0, 0, 0,
                           "<a:p>" + kFaraBulina + run("Bun venit") + "</a:p>") +
                  formaPpt(3, "Subtitlu 2", "<p:ph type=\"subTitle\" idx=\"1\"/>", 0, 0, 0, 0,
                           "<a:p>" + kFaraBulina + run("sub") +
                               "</a:p><a:p><a:pPr lvl=\"1\" marL=\"0\" indent=\"0\"><a:buNone/>"
                               "</a:pPr>" +
                               run("mai jos") + "</a:p>") +
                  "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>");
    // The first slide is tied to the first layout.
    EXPECT_NE(parte(intrari, "ppt/slides/_rels/slide1.xml.rels")
                  .find("Target=\"../slideLayouts/slideLayout1.xml\""),
              std::string::npos);
    EXPECT_NE(parte(intrari, "docProps/app.xml").find("<Application>Microsoft Office PowerPoint<"),
              std::string::npos);
}

TEST(ScriePowerPoint, LaterSlidesUseTheSecondLayoutAndBulletLevels) {
    DosarTemporar d;
    std::string cale = d / "p.pptx";
    ASSERT_EQ(scrie(d, "p.pptx",
                    R"({"Slides":[{"title":"A & \"B\""},
                       {"TITLE":"Doi","bullets":["• Unu","- Doi","* Trei","    - Detaliu",
                          "\t\tTab","  \tamestec","**Important** azi","Vânzări *2024*"]},
                       {"title":"","bullets":[]}]})"),
              "am scris prezentarea PowerPoint " + cale + " (3 slide-uri)");
    auto intrari = citesteZip(cale);
    // 16 fixed parts plus 2 for each of the 3 slides.
    ASSERT_EQ(intrari.size(), 22u);
    verificaLegaturi(intrari);

    std::string prezentare = parte(intrari, "ppt/presentation.xml");
    // Slide n gets id 255 + n and relationship rId(9 + n): the third slide is id 258 with rId12,
    // the last relationship in the file.
    EXPECT_NE(prezentare.find("<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId10\"/><p:sldId "
                              "id=\"257\" r:id=\"rId11\"/><p:sldId id=\"258\" "
                              "r:id=\"rId12\"/></p:sldIdLst>"),
              std::string::npos);
    std::string rel = parte(intrari, "ppt/_rels/presentation.xml.rels");
    EXPECT_NE(rel.find("<Relationship Id=\"rId12\" "
                       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                       "relationships/slide\" Target=\"slides/slide3.xml\"/></Relationships>"),
              std::string::npos);

    // The first slide without lines has the empty paragraph as its subtitle.
    EXPECT_NE(parte(intrari, "ppt/slides/slide1.xml")
                  .find("<a:p><a:endParaRPr lang=\"ro-RO\" dirty=\"0\"/></a:p></p:txBody>"),
              std::string::npos);
    std::string doi = parte(intrari, "ppt/slides/slide2.xml");
    // Later slides switch to the "title" placeholder and a content placeholder with idx 1.
    EXPECT_NE(doi.find("name=\"Titlu 1\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr>"
                       "<p:nvPr><p:ph type=\"title\"/>"),
              std::string::npos);
    EXPECT_NE(doi.find("<p:cNvPr id=\"3\" name=\"Conținut 2\"/><p:cNvSpPr><a:spLocks "
                       "noGrp=\"1\"/></p:cNvSpPr><p:nvPr><p:ph idx=\"1\"/></p:nvPr>"),
              std::string::npos);
    // The leading "• ", "- " and "* " markers are removed; "    - Detaliu" and "\t\tTab" both
    // reach level 2, "  \tamestec" level 1.
    EXPECT_NE(
        doi.find("<a:bodyPr/><a:lstStyle/><a:p>" + run("Unu") + "</a:p><a:p>" + run("Doi") +
                 "</a:p><a:p>" + run("Trei") + "</a:p><a:p><a:pPr lvl=\"2\"/>" + run("Detaliu") +
                 "</a:p><a:p><a:pPr lvl=\"2\"/>" + run("Tab") + "</a:p><a:p><a:pPr lvl=\"1\"/>" +
                 run("amestec") + "</a:p><a:p>" + run("Important** azi") + "</a:p><a:p>" +
                 run("Vânzări ") + run("2024", " i=\"1\"") + "</a:p></p:txBody>"),
        std::string::npos)
        << doi;
    std::string trei = parte(intrari, "ppt/slides/slide3.xml");
    // The third slide, with an empty title and no lines, ends its text with an empty flush
    // paragraph.
    EXPECT_NE(trei.find("<a:lstStyle/><a:p>" + kFaraBulina + "</a:p></p:txBody>"),
              std::string::npos);
    // Every slide after the first is tied to the second layout.
    EXPECT_NE(parte(intrari, "ppt/slides/_rels/slide3.xml.rels")
                  .find("Target=\"../slideLayouts/slideLayout2.xml\""),
              std::string::npos);
    // The document title comes from the first slide's title, with & and the quote escaped as &amp;
    // and &#34;.
    EXPECT_NE(parte(intrari, "docProps/core.xml").find("<dc:title>A &amp; &#34;B&#34;</dc:title>"),
              std::string::npos);
}

TEST(ScriePowerPoint, RefusalsAndTheirTexts) {
    struct caz {
        std::string nume, json, rezultat;
    };
    const std::string slide = R"({"slides":[{"title":"x"}]})";
    // Each refusal returns its message instead of writing; null or missing slides count as an
    // empty list, and any extension other than .pptx is refused.
    const caz cazuri[] = {
        {"p.pptx", "nu e json", "eroare: argumente greșite: JSON nevalid"},
        {"p.pptx", "[]", "eroare: argumente greșite: JSON: se aștepta un obiect"},
        {"p.pptx", R"({"slides":{}})",
         "eroare: argumente greșite: JSON: cheia slides nu este o listă"},
        {"p.pptx", R"({"slides":[3]})",
         "eroare: argumente greșite: JSON: cheia slides[0] nu este un obiect"},
        {"p.pptx", R"({"slides":[{"title":1}]})",
         "eroare: argumente greșite: JSON: cheia slides[0].title nu este text"},
        {"p.pptx", R"({"slides":[{"title":"a"},{"bullets":"unu"}]})",
         "eroare: argumente greșite: JSON: cheia slides[1].bullets nu este o listă de texte"},
        {"p.pptx", R"({"slides":[{"bullets":["a",2]}]})",
         "eroare: argumente greșite: JSON: cheia slides[0].bullets nu este o listă de texte"},
        {"p.ppt", slide, "eroare: write_powerpoint scrie doar fișiere .pptx"},
        {"p", slide, "eroare: write_powerpoint scrie doar fișiere .pptx"},
        {"p.pptx", "{}", "eroare: nu mi-ai dat niciun slide"},
        {"p.pptx", R"({"slides":null})", "eroare: nu mi-ai dat niciun slide"},
        {"p.pptx", R"({"slides":[]})", "eroare: nu mi-ai dat niciun slide"},
    };
    for (const auto& c : cazuri) {
        SCOPED_TRACE(c.json);
        DosarTemporar d;
        EXPECT_EQ(scrie(d, c.nume, c.json), c.rezultat);
        // A refused call must leave no file or temporary part behind.
        EXPECT_TRUE(std::filesystem::is_empty(d.cale()));
    }
}

TEST(ScriePowerPoint, ReplacesAnExistingFileAndAcceptsUpperCase) {
    DosarTemporar d;
    std::string cale = d / "P.PPTX";
    // An existing file of any content is replaced, and the extension check ignores case.
    scrieTot(cale, "vechi");
    // A null item in bullets is accepted instead of refused.
    EXPECT_EQ(scrie(d, "P.PPTX", R"({"slides":[{"title":"x","bullets":[null]}]})"),
              "am scris prezentarea PowerPoint " + cale + " (1 slide-uri)");
    EXPECT_EQ(citesteZip(cale).size(), 18u);
}

TEST(ScriePowerPoint, UnwritableFolderKeepsNothingAndReports) {
    DosarTemporar d;
    // A plain file named f stands where a folder is needed, so creating f/sub must fail.
    scrieTot(d / "f", "x");
    std::string r = scrie(d, "f/sub/p.pptx", R"({"slides":[{"title":"x"}]})");
    EXPECT_TRUE(r.starts_with("eroare: mkdir ")) << r;
    // The failed write must not have touched the file in the way.
    EXPECT_EQ(citesteTot(d / "f"), "x");
}

// One LibreOffice run for both writers: it is the independent reader of presentations (Debian 12
// has no python-pptx), and a second opinion on Word documents.
TEST(LibreOffice, RendersThePresentationAndTheDocument) {
    DosarTemporar d;
    std::string pptx = d / "prezentare.pptx";
    ASSERT_EQ(
        ScriePowerPoint(pptx,
                        R"({"slides":[{"title":"Raport trimestrial","bullets":["Echipa Velmora"]},
                                {"title":"Vânzări *2024*","bullets":["- Creștere **12%**","  - Detaliu regional"]},
                                {"title":"Concluzii & pași","bullets":["• Unu","\u0001ciudat\uFFFF"]}]})")
            .rfind("am scris", 0),
        0u);
    std::string docx = d / "document.docx";
    ASSERT_EQ(
        ScrieWord(docx, "# Capitol întâi\nText **important**.\n\n| A | B |\n|---|---|\n| 1 | 2 |",
                  false)
            .rfind("am scris", 0),
        0u);
    int cod = 0;
    // A private profile under the temporary folder keeps this run apart from any other LibreOffice
    // instance; both files go to the pdf subfolder in one conversion, bounded by timeout.
    std::string iesire = ruleaza("cd '" + d.cale().string() +
                                     "' && timeout 180 libreoffice -env:UserInstallation=file://" +
                                     d.cale().string() +
                                     "/profil --headless --convert-to pdf --outdir pdf "
                                     "prezentare.pptx document.docx",
                                 cod);
    ASSERT_EQ(cod, 0) << iesire;
    std::string text = ruleaza("pdftotext -layout '" + (d / "pdf/prezentare.pdf") + "' -", cod);
    ASSERT_EQ(cod, 0) << text;
    for (const char* s : {"Raport trimestrial", "Echipa Velmora", "Vânzări 2024", "Creștere 12%",
                          "Detaliu regional", "Concluzii & pași", "Unu", "ciudat"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    // pdftotext ends each page with a form feed, so three of them mean three pages for three
    // slides.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3) << "one page per slide";
    // Empty placeholders must not show the layout's prompt text on the page.
    EXPECT_EQ(text.find("Subtitlu"), std::string::npos) << "layout prompt text leaked";

    std::string word = ruleaza("pdftotext '" + (d / "pdf/document.pdf") + "' -", cod);
    ASSERT_EQ(cod, 0) << word;
    for (const char* s : {"Capitol întâi", "Text important.", "A", "B", "1", "2"})
        EXPECT_NE(word.find(s), std::string::npos) << s << "\n" << word;
}

}  // namespace
}  // namespace velmora
