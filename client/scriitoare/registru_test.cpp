// The workbook layer: names, cell references, writes in any order, and the parts of an opened
// workbook that must come back byte for byte.
#include "client/scriitoare/registru.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <map>
#include <set>
#include <string>

#include "client/scriitoare/scrie_excel.hpp"
#include "client/scriitoare/scrie_zip.hpp"
#include "client/scriitoare/openpyxl_test.hpp"
#include "client/scriitoare/test_comun.hpp"

namespace velmora {
namespace {

namespace json = boost::json;
using test::citesteZip;
using test::celula;
using test::citesteCuOpenpyxl;
using test::DosarTemporar;
using test::ruleaza;

// Maps each zip entry name to its bytes, so two archives compare equal regardless of entry order.
// A repeated entry name keeps only its last content.
std::map<std::string, std::string> parti(const std::string& cale) {
    std::map<std::string, std::string> p;
    for (auto& i : citesteZip(cale)) p[i.nume] = std::move(i.continut);
    return p;
}

// Columns are letters counted from A=1 with no zero digit. 26 is Z, 27 rolls over to AA, 702 =
// 26×26+26 is ZZ, and 703 is AAA. 16384 and 1048576 are the format's last column and last row.
TEST(NumeCelula, CountsColumnsInLettersFromA) {
    const std::pair<std::pair<uint32_t, uint32_t>, const char*> cazuri[] = {
        {{1, 1}, "A1"},
        {{2, 3}, "B3"},
        {{26, 9}, "Z9"},
        {{27, 10}, "AA10"},
        {{702, 1}, "ZZ1"},
        {{703, 1}, "AAA1"},
        {{16384, 1048576}, "XFD1048576"},
    };
    for (const auto& [poz, nume] : cazuri) EXPECT_EQ(NumeCelula(poz.first, poz.second), nume);
    // 28 = 26 + 2, so after one full run of single letters the second letter is B: "AB".
    EXPECT_EQ(LitereColoana(28), "AB");
}

// A fresh workbook has exactly one sheet, active at index 0. Lookup by name ignores letter case,
// and an unknown name gives -1. Writing to an unknown sheet returns an error instead of creating
// that sheet.
TEST(Registru, NewWorkbookHasOneSheetNamedSheet1) {
    Registru r = Registru::Nou();
    EXPECT_EQ(r.Foi(), std::vector<std::string>{"Sheet1"});
    EXPECT_EQ(r.FoaieActiva(), 0);
    EXPECT_EQ(r.IndexFoaie("Sheet1"), 0);
    EXPECT_EQ(r.IndexFoaie("SHEET1"), 0);
    EXPECT_EQ(r.IndexFoaie("Alta"), -1);
    EXPECT_TRUE(r.SeteazaText("Alta", "A1", "x"));
}

TEST(Registru, RefusesTheSheetNamesTheFormatRefuses) {
    Registru r = Registru::Nou();
    // This sheet must exist first so that the case-folded duplicates below, including the
    // non-ASCII ones, have something to collide with.
    ASSERT_FALSE(r.FoaieNoua("Vânzări"));
    const std::string refuzate[] = {"",        std::string(32, 'a'),
                                    "a:b",     "a\\b",
                                    "a/b",     "a?b",
                                    "a*b",     "a[b",
                                    "a]b",     "'ab",
                                    "ab'",     "sheet1",
                                    "VÂNZĂRI", "vânzări"};
    for (const auto& nume : refuzate) {
        EXPECT_TRUE(r.FoaieNoua(nume)) << nume;
        // "sheet1" is left out of the rename loop, because renaming Sheet1 to a case variant of
        // its own name is allowed, as checked further down.
        if (nume != "sheet1") {
            EXPECT_TRUE(r.RedenumesteFoaie("Sheet1", nume)) << nume;
        }
    }
    // None of the refused names added or renamed a sheet.
    EXPECT_EQ(r.Foi(), (std::vector<std::string>{"Sheet1", "Vânzări"}));
    // Exactly 31 characters, an apostrophe inside the name, and non-ASCII letters are all accepted
    // as new sheets.
    for (const std::string& nume :
         {std::string(31, 'a'), std::string("a'b"), std::string("ăîșțâ")}) {
        EXPECT_FALSE(r.FoaieNoua(nume)) << nume;
    }
    // Renaming a sheet to its own name in other case succeeds. The old name is also looked up
    // without case, so "sheet1" finds Sheet1 and renames it to Prima.
    EXPECT_FALSE(r.RedenumesteFoaie("Sheet1", "sheet1"));
    EXPECT_FALSE(r.RedenumesteFoaie("sheet1", "Prima"));
    EXPECT_EQ(r.IndexFoaie("prima"), 0);
}

// C3 is written before A1 and then overwritten, so only its last value, 33, survives. Styling the
// range A1:C1 creates B1 and C1, which read back as cells without a value, giving eight cells in
// all.
TEST(Registru, WritesInAnyOrderAndStylesMissingCells) {
    DosarTemporar dosar;
    const std::string cale = dosar / "ordine.xlsx";
    Registru r = Registru::Nou();
    ASSERT_FALSE(r.SeteazaNumar("Sheet1", "C3", 3));
    ASSERT_FALSE(r.SeteazaText("Sheet1", "A1", "primul"));
    ASSERT_FALSE(r.SeteazaText("Sheet1", "B3", "între"));
    ASSERT_FALSE(r.SeteazaNumar("Sheet1", "C3", 33));
    ASSERT_FALSE(r.SeteazaLogic("Sheet1", "A2", true));
    ASSERT_FALSE(r.SeteazaFormula("Sheet1", "D3", "C3*2"));
    ASSERT_FALSE(r.SeteazaText("Sheet1", "A3", "a3"));
    // The style is bold with a six-digit colour. openpyxl reads the colour back with an FF alpha
    // prefix, hence "FFEFEAE0" below.
    const Sau<int> stil = r.StilNou({true, "EFEAE0"});
    ASSERT_TRUE(stil);
    ASSERT_FALSE(r.SeteazaStil("Sheet1", "A1", "C1", stil.valoare));
    ASSERT_FALSE(r.SeteazaStil("Sheet1", "B3", "B3", stil.valoare));
    ASSERT_FALSE(r.FoaieNoua("Doi"));
    ASSERT_FALSE(r.SeteazaFoaieActiva(1));
    r.CalculLaDeschidere();
    ASSERT_FALSE(r.Salveaza(cale));

    // The saved file is read through openpyxl rather than Registru, so its XML must be readable by
    // another program.
    const json::value carte = citesteCuOpenpyxl(cale);
    EXPECT_EQ(carte.at("activa"), 1);
    EXPECT_EQ(carte.at("calcul"), true);
    // The formula written as "C3*2" reads back with its leading '='.
    const std::map<std::string, json::value> asteptat = {
        {"A1", "primul"}, {"A2", true},    {"A3", "a3"},    {"B3", "între"},
        {"C3", 33},       {"D3", "=C3*2"}, {"B1", nullptr}, {"C1", nullptr}};
    EXPECT_EQ(carte.at("date").at("Sheet1").at("celule").as_object().size(), asteptat.size());
    for (const auto& [ref, v] : asteptat) {
        SCOPED_TRACE(ref);
        ASSERT_TRUE(celula(carte, "Sheet1", ref).is_object());
        EXPECT_EQ(celula(carte, "Sheet1", ref).at("v"), v);
    }
    for (const char* ref : {"A1", "B1", "C1", "B3"}) {
        EXPECT_EQ(celula(carte, "Sheet1", ref).at("b"), true) << ref;
        EXPECT_EQ(celula(carte, "Sheet1", ref).at("u"), "FFEFEAE0") << ref;
    }
    // C3 lies outside both styled ranges, so it is not bold.
    EXPECT_EQ(celula(carte, "Sheet1", "C3").at("b"), false);
}

// An existing file keeps its Sheet1 and gains the named sheet beside it. Only a file that did not
// exist has its lone Sheet1 renamed.
TEST(Registru, CellsModeKeepsSheet1OfAnExistingWorkbook) {
    DosarTemporar dosar;
    const std::string cale = dosar / "sheet1.xlsx";
    ASSERT_FALSE(Registru::Nou().Salveaza(cale));
    // The reply counts the requested cells.
    ASSERT_EQ(ScrieExcel(cale, R"({"cells":[{"sheet":"Nou","cell":"A1","value":1}]})"),
              "am schimbat 1 celule în " + cale);
    auto r = Registru::Deschide(cale);
    ASSERT_TRUE(r) << r.eroare.text();
    EXPECT_EQ(r.valoare.Foi(), (std::vector<std::string>{"Sheet1", "Nou"}));
}

// A workbook as another program makes it: styles, a chart (with its drawing), several sheets,
// a defined name, and the second sheet active.
const char* const kFaceRegistru = R"PY(
import sys
import openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.styles import Font, PatternFill
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Date"
for r in range(1, 6):
    ws.append(["r%d" % r, r, r * 2])
ws["A1"].font = Font(bold=True, color="FF0000")
ws["B2"].fill = PatternFill("solid", fgColor="00FF00")
ws["C6"] = "=SUM(C1:C5)"
grafic = BarChart()
grafic.add_data(Reference(ws, min_col=2, min_row=1, max_row=5))
ws.add_chart(grafic, "E2")
alta = wb.create_sheet("Alta")
alta["A1"] = "neatins"
alta["A1"].font = Font(italic=True)
wb.create_sheet("Trei")["B2"] = 3.5
wb.defined_names.append(DefinedName("Interval", attr_text="Date!$B$1:$B$5"))
wb.active = 1
wb.save(sys.argv[1])
)PY";

// Each test gets its own temporary folder, holding a workbook generated by the script above. A
// failing script fails the test in SetUp and prints the script's output.
class RegistruDeschis : public ::testing::Test {
  protected:
    void SetUp() override {
        test::scrieTot(dosar / "face.py", kFaceRegistru);
        int cod = 0;
        const std::string iesire =
            ruleaza("/usr/bin/python3 '" + dosar / "face.py" + "' '" + cale + "'", cod);
        ASSERT_EQ(cod, 0) << iesire;
    }

    DosarTemporar dosar;
    // Declared after `dosar` because its initializer uses it, and members are initialized in
    // declaration order.
    const std::string cale = dosar / "existent.xlsx";
};

// Opening and saving with no change must reproduce every zip part byte for byte, including the
// chart, drawing, theme and styles.
TEST_F(RegistruDeschis, SavingUnchangedKeepsEveryPart) {
    const auto inainte = parti(cale);
    auto r = Registru::Deschide(cale);
    ASSERT_TRUE(r) << r.eroare.text();
    EXPECT_EQ(r.valoare.Foi(), (std::vector<std::string>{"Date", "Alta", "Trei"}));
    // openpyxl's wb.active = 1 reads back as the second sheet.
    EXPECT_EQ(r.valoare.FoaieActiva(), 1);
    ASSERT_FALSE(r.valoare.Salveaza(dosar / "copie.xlsx"));
    EXPECT_EQ(parti(dosar / "copie.xlsx"), inainte);
}

// An empty sheet name targets the active sheet, Alta, so C1 lands there. "Noua" does not exist, so
// it is created.
TEST_F(RegistruDeschis, CellsModeKeepsStylesChartsNamesAndOtherSheets) {
    const auto inainte = parti(cale);
    const std::string rezultat = ScrieExcel(cale, R"({"cells":[
        {"sheet":"Date","cell":"B2","value":"nou"},
        {"sheet":"Date","cell":"D8","value":8},
        {"sheet":"Date","cell":"A3","value":"=B3*10"},
        {"sheet":"","cell":"C1","value":true},
        {"sheet":"Noua","cell":"A1","value":"=Date!B1*2"}]})");
    ASSERT_EQ(rezultat, "am schimbat 5 celule în " + cale);

    const auto dupa = parti(cale);
    // Parts allowed to differ are: the two edited sheets, Date and Alta; the workbook, for the new
    // sheet and the recalculation flag; its relationships; and the content types. Every other part
    // must keep its bytes.
    const std::set<std::string> schimbate = {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml",
                                             "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                             "[Content_Types].xml"};
    for (const auto& [nume, continut] : inainte) {
        SCOPED_TRACE(nume);
        ASSERT_TRUE(dupa.count(nume));
        if (!schimbate.count(nume)) {
            EXPECT_EQ(dupa.at(nume), continut);
        }
    }
    // Guards against an empty comparison: the fixture must really contain styles, a theme, a chart
    // and its drawing.
    EXPECT_TRUE(inainte.count("xl/styles.xml") && inainte.count("xl/theme/theme1.xml"));
    EXPECT_TRUE(inainte.count("xl/charts/chart1.xml") && inainte.count("xl/drawings/drawing1.xml"));
    // Exactly one part is added: the sheet of "Noua".
    EXPECT_EQ(dupa.size(), inainte.size() + 1);

    const json::value carte = citesteCuOpenpyxl(cale);
    EXPECT_EQ(carte.at("foi"), json::parse(R"(["Date","Alta","Trei","Noua"])"));
    EXPECT_EQ(carte.at("activa"), 1);
    EXPECT_EQ(carte.at("calcul"), true);
    EXPECT_EQ(carte.at("nume"), json::parse(R"(["Interval"])"));
    EXPECT_EQ(carte.at("date").at("Date").at("grafice"), 1);
    // The overwritten cell keeps its fill; untouched cells keep values, fonts and formulas.
    EXPECT_EQ(celula(carte, "Date", "B2").at("v"), "nou");
    EXPECT_EQ(celula(carte, "Date", "B2").at("u"), "0000FF00");
    EXPECT_EQ(celula(carte, "Date", "A1").at("v"), "r1");
    EXPECT_EQ(celula(carte, "Date", "A1").at("b"), true);
    EXPECT_EQ(celula(carte, "Date", "A3").at("v"), "=B3*10");
    EXPECT_EQ(celula(carte, "Date", "A4").at("v"), "r4");
    EXPECT_EQ(celula(carte, "Date", "C6").at("v"), "=SUM(C1:C5)");
    EXPECT_EQ(celula(carte, "Date", "D8").at("v"), 8);
    EXPECT_EQ(celula(carte, "Alta", "A1").at("v"), "neatins");
    EXPECT_EQ(celula(carte, "Alta", "C1").at("v"), true);
    EXPECT_EQ(celula(carte, "Trei", "B2").at("v"), 3.5);
    EXPECT_EQ(celula(carte, "Noua", "A1").at("v"), "=Date!B1*2");
}

// Adds the calculation chain that Excel keeps and openpyxl does not write.
const char* const kAdaugaLant = R"PY(
import sys, zipfile
p = sys.argv[1]
z = zipfile.ZipFile(p)
parti = [(i, z.read(i.filename)) for i in z.infolist()]
z.close()
lant = (b'<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
        b'<c r="C6" i="1"/></calcChain>')
with zipfile.ZipFile(p, 'w', zipfile.ZIP_DEFLATED) as o:
    for i, d in parti:
        if i.filename == 'xl/_rels/workbook.xml.rels':
            d = d.replace(b'</Relationships>', b'<Relationship Id="rId99" Type="http://schemas.'
                          b'openxmlformats.org/officeDocument/2006/relationships/calcChain" '
                          b'Target="calcChain.xml"/></Relationships>')
        if i.filename == '[Content_Types].xml':
            d = d.replace(b'</Types>', b'<Override PartName="/xl/calcChain.xml" ContentType="'
                          b'application/vnd.openxmlformats-officedocument.spreadsheetml.'
                          b'calcChain+xml"/></Types>')
        o.writestr(i, d)
    o.writestr('xl/calcChain.xml', lant)
)PY";

TEST_F(RegistruDeschis, ChangedCellsDropTheCalculationChain) {
    // Excel's own files list formula cells in a calculation chain; a stale one is reported as
    // damage, so it goes when cells change.
    test::scrieTot(dosar / "lant.py", kAdaugaLant);
    int cod = 0;
    const std::string iesire =
        ruleaza("/usr/bin/python3 '" + dosar / "lant.py" + "' '" + cale + "'", cod);
    ASSERT_EQ(cod, 0) << iesire;
    // The script registers xl/calcChain.xml in both the workbook relationships and the content
    // types, so the fixture now really carries a chain.
    ASSERT_TRUE(parti(cale).count("xl/calcChain.xml"));

    ASSERT_EQ(ScrieExcel(cale, R"({"cells":[{"sheet":"Date","cell":"C6","value":1}]})"),
              "am schimbat 1 celule în " + cale);
    // C6 held =SUM(C1:C5) before the write. The chain part and both references to it must be gone,
    // and the new value must still read back.
    const auto dupa = parti(cale);
    EXPECT_FALSE(dupa.count("xl/calcChain.xml"));
    EXPECT_EQ(dupa.at("xl/_rels/workbook.xml.rels").find("calcChain"), std::string::npos);
    EXPECT_EQ(dupa.at("[Content_Types].xml").find("calcChain"), std::string::npos);
    EXPECT_EQ(celula(citesteCuOpenpyxl(cale), "Date", "C6").at("v"), 1);
}

// A workbook as other writers make it: a namespace prefix on every element, rows and cells
// without their numbers, a comment among the rows, a shared formula, an empty sheet written as
// "<sheetData/>", no styles part.
const char* const kFaceRegistruCuPrefix = R"PY(
import sys, zipfile
M = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
T = "application/vnd.openxmlformats-officedocument.spreadsheetml."
D = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
parti = {
    "[Content_Types].xml": D + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/'
        'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-'
        'package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="' + T + 'sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="' + T + 'worksheet+xml"/>'
        '<Override PartName="/xl/worksheets/sheet2.xml" ContentType="' + T + 'worksheet+xml"/>'
        '</Types>',
    "_rels/.rels": D + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
        'relationships"><Relationship Id="rId1" Type="' + R + '/officeDocument" '
        'Target="/xl/workbook.xml"/></Relationships>',
    "xl/workbook.xml": D + '<x:workbook xmlns:x="' + M + '" xmlns:rel="' + R + '"><x:sheets>'
        '<x:sheet name="Unu" sheetId="1" rel:id="rId1"/><x:sheet name="Doi" sheetId="2" '
        'rel:id="rId2"/></x:sheets></x:workbook>',
    "xl/_rels/workbook.xml.rels": D + '<Relationships xmlns="http://schemas.openxmlformats.org/'
        'package/2006/relationships"><Relationship Id="rId1" Type="' + R + '/worksheet" '
        'Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="' + R + '/worksheet" '
        'Target="/xl/worksheets/sheet2.xml"/></Relationships>',
    "xl/worksheets/sheet1.xml": D + '<x:worksheet xmlns:x="' + M + '"><x:dimension ref="A1:B3"/>'
        '<x:sheetData><!-- <x:row r="9"> in a comment --><x:row><x:c><x:v>1</x:v></x:c>'
        '<x:c t="inlineStr"><x:is><x:t>b</x:t></x:is></x:c></x:row><x:row r="3" spans="1:2">'
        '<x:c r="A3"><x:f t="shared" ref="A3:B3" si="0">A1*2</x:f><x:v>2</x:v></x:c>'
        '<x:c r="B3"><x:f t="shared" si="0"/><x:v>4</x:v></x:c></x:row></x:sheetData>'
        '</x:worksheet>',
    "xl/worksheets/sheet2.xml": D + '<x:worksheet xmlns:x="' + M + '"><x:sheetData/>'
        '</x:worksheet>',
}
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for nume, continut in parti.items():
        z.writestr(nume, continut)
)PY";

// B1 is the second cell of a row with no numbers, so positions must be inferred as A1 and B1. A2
// goes into a row that does not exist yet, between the implicit row 1 and row 3. B3 replaces a
// shared-formula child. Doi's "<sheetData/>" must be opened up, and Trei is created.
TEST(RegistruAltor, PrefixesImplicitNumbersAndEmptySheetsAreEditedInPlace) {
    DosarTemporar dosar;
    const std::string cale = dosar / "prefix.xlsx";
    test::scrieTot(dosar / "face.py", kFaceRegistruCuPrefix);
    int cod = 0;
    const std::string iesire =
        ruleaza("/usr/bin/python3 '" + dosar / "face.py" + "' '" + cale + "'", cod);
    ASSERT_EQ(cod, 0) << iesire;

    ASSERT_EQ(ScrieExcel(cale, R"({"cells":[
        {"sheet":"Unu","cell":"B1","value":"nou"},
        {"sheet":"Unu","cell":"A2","value":2},
        {"sheet":"Unu","cell":"B3","value":"=B1&B1"},
        {"sheet":"Unu","cell":"C3","value":true},
        {"sheet":"Doi","cell":"A1","value":"x"},
        {"sheet":"Trei","cell":"B2","value":5}]})"),
              "am schimbat 6 celule în " + cale);
    const auto dupa = parti(cale);
    const std::string& foaie = dupa.at("xl/worksheets/sheet1.xml");
    // The comment naming row 9 is kept verbatim and is not taken for a row.
    EXPECT_NE(foaie.find("<!-- <x:row r=\"9\"> in a comment -->"), std::string::npos);
    // The recorded range grows from A1:B3 to A1:C3 because of C3.
    EXPECT_NE(foaie.find("<x:dimension ref=\"A1:C3\"/>"), std::string::npos) << foaie;
    // The recalculation flag is written with the workbook's own x: prefix.
    EXPECT_NE(dupa.at("xl/workbook.xml").find("<x:calcPr fullCalcOnLoad=\"1\"/>"),
              std::string::npos);

    const json::value carte = citesteCuOpenpyxl(cale);
    EXPECT_EQ(carte.at("foi"), json::parse(R"(["Unu","Doi","Trei"])"));
    EXPECT_EQ(carte.at("calcul"), true);
    // A3 keeps the shared formula's own text; every other cell reads back as written.
    const std::map<std::string, json::value> asteptat = {
        {"A1", 1}, {"B1", "nou"}, {"A2", 2}, {"A3", "=A1*2"}, {"B3", "=B1&B1"}, {"C3", true}};
    for (const auto& [ref, v] : asteptat) EXPECT_EQ(celula(carte, "Unu", ref).at("v"), v) << ref;
    EXPECT_EQ(celula(carte, "Doi", "A1").at("v"), "x");
    EXPECT_EQ(celula(carte, "Trei", "B2").at("v"), 5);

    // The first cell of a shared formula that still covers others is refused, file untouched.
    test::scrieTot(dosar / "face.py", kFaceRegistruCuPrefix);
    // The first half changed the file, so the fixture is generated again. The exit code is not
    // checked this time.
    ruleaza("/usr/bin/python3 '" + dosar / "face.py" + "' '" + cale + "'", cod);
    const std::string inainte = test::citesteTot(cale);
    // A3 is the master of a shared formula whose range still covers B3, so writing it is refused.
    // The reply starts with the sheet and cell, and the file's bytes stay the same.
    const std::string r = ScrieExcel(cale, R"({"cells":[{"sheet":"Unu","cell":"A3","value":1}]})");
    // rfind from position 0 can only match at the start, so this is a prefix check.
    EXPECT_EQ(r.rfind("eroare la Unu!A3: ", 0), 0u) << r;
    EXPECT_EQ(test::citesteTot(cale), inainte);
}

// A workbook of one sheet "S" whose sheet part is `foaie`, as little as the layer needs.
void scrieRegistruMinim(const std::string& cale, const std::string& foaie) {
    // There is no content types part, relationship types are bare paths, and the relationship
    // namespace is just "r".
    const std::vector<parteZip> parti = {
        {"_rels/.rels", R"(<Relationships><Relationship Id="rId1" Type="/officeDocument" )"
                        R"(Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="S" r:id="rId1"/>)"
                            R"(</sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="rId1" Type="/worksheet" )"
         R"(Target="worksheets/sheet1.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml", foaie},
    };
    ASSERT_FALSE(scrieZip(cale, parti));
}

// Each broken sheet must still open. Writing B1 may be refused, but when it is accepted, the saved
// file must open again.
TEST(RegistruAltor, ARowTagRunningPastTheEndOfTheDataIsEditedOrRefusedCleanly) {
    // The end of the data is the last "</sheetData"; here a row's start tag holds it, so the
    // row scan resumed beyond that end (found by fuzzing: a read with a negative length).
    const char* foi[] = {
        "<><sheetData><row </sheetDatas>",
        R"(<worksheet><sheetData><row r="1" a="</sheetData>"></worksheet>)",
        R"(<worksheet><sheetData><!-- x --><row r="2" a="</sheetData>"><c r="A2"><v>1</v></c>)"
        R"(</row></sheetData></worksheet>)",
    };
    DosarTemporar dosar;
    for (const char* foaie : foi) {
        // The same path is reused; each sample overwrites the last.
        const std::string cale = dosar / "rand.xlsx";
        scrieRegistruMinim(cale, foaie);
        auto r = Registru::Deschide(cale);
        ASSERT_TRUE(r) << r.eroare.text();
        if (r.valoare.SeteazaText("S", "B1", "nou")) continue;
        ASSERT_FALSE(r.valoare.Salveaza(cale)) << foaie;
        EXPECT_TRUE(Registru::Deschide(cale)) << foaie;
    }
}

}  // namespace
}  // namespace velmora
