// The Excel tool end to end: every written workbook is read back by openpyxl.
#include <sys/stat.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <filesystem>
#include <map>
#include <string>

#include "client/scriitoare/scrie_excel.hpp"
#include "client/scriitoare/openpyxl_test.hpp"
#include "client/scriitoare/test_comun.hpp"

namespace velmora {
namespace {

namespace json = boost::json;
using test::citesteTot;
using test::celula;
using test::citesteCuOpenpyxl;
using test::DosarTemporar;
using test::ruleaza;
using test::scrieTot;

// Serializes a value to its JSON text, so a type letter read back as a JSON string compares as
// "\"f\"" with its quotes.
std::string text(const json::value& v) {
    return json::serialize(v);
}

// Each test gets a fresh DosarTemporar. `dosar / "name"` yields a path string inside it, used as
// the workbook path.
class ScrieExcelTest : public ::testing::Test {
  protected:
    DosarTemporar dosar;
};

TEST_F(ScrieExcelTest, ValuesAreTypedAsTheAgentWasPromised) {
    struct Caz {
        const char* valoare;   // JSON
        // Null means only the type is checked, as for the 300-digit string, whose value read back
        // is not compared.
        const char* asteptat;  // JSON of what openpyxl reads
        const char* tip;       // openpyxl's data type
    };
    const Caz cazuri[] = {
        {R"j("=SUM(A1:A3)")j", R"j("=SUM(A1:A3)")j", "f"},
        {R"("=")", R"("=")", "s"},
        {R"("0042")", R"("0042")", "s"},
        {R"("-3.50")", "-3.5", "n"},
        {R"("0.25")", "0.25", "n"},
        {R"("1e5")", R"("1e5")", "s"},
        {R"("+5")", R"("+5")", "s"},
        {R"("1 000")", R"("1 000")", "s"},
        {"12", "12", "n"},
        {"-0.125", "-0.125", "n"},
        {"true", "true", "b"},
        {"false", "false", "b"},
        {R"([1,"a"])", R"("[1 a]")", "s"},
        {R"({"b":1000000,"a":[null,true]})", R"("map[a:[<nil> true] b:1e+06]")", "s"},
        {R"("  margini  ")", R"("  margini  ")", "s"},
        {R"("a&b <c> \"d\" 'e'")", R"("a&b <c> \"d\" 'e'")", "s"},
        {R"("rând\nnou\ttab")", R"("rând\nnou\ttab")", "s"},
        {R"("x\u0001y")", R"("x\ufffdy")", "s"},
        {R"j("=IF(A1<2,\"a&b\",1)")j", R"j("=IF(A1<2,\"a&b\",1)")j", "f"},
        {R"("1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000")",
         nullptr, "s"},
    };
    // Joins the raw case texts into a JSON array. `rand.size() > 1` is false only while `rand`
    // holds just "[", so every element but the first gets a comma before it.
    std::string rand = "[";
    for (const Caz& c : cazuri) rand += std::string(rand.size() > 1 ? "," : "") + c.valoare;
    rand += "]";
    const std::string cale = dosar / "tipuri.xlsx";
    // The rows are the case row and then `[null]`, so A2 holds the null case checked at the end.
    const std::string rezultat =
        ScrieExcel(cale, R"({"sheets":[{"name":"T","rows":[)" + rand + R"(,[null]]}]})");
    // `rfind(prefix, 0) == 0` is a starts-with test: only a successful write begins with this
    // text.
    ASSERT_EQ(rezultat.rfind("am scris registrul Excel ", 0), 0u) << rezultat;

    const json::value carte = citesteCuOpenpyxl(cale);
    for (size_t i = 0; i < std::size(cazuri); ++i) {
        // For i from 0 to 19 this gives A1 to T1.
        const std::string ref = std::string(1, static_cast<char>('A' + i)) + "1";
        const json::value& c = celula(carte, "T", ref);
        SCOPED_TRACE(std::string(cazuri[i].valoare) + " in " + ref);
        ASSERT_TRUE(c.is_object());
        EXPECT_EQ(text(c.at("t")), std::string("\"") + cazuri[i].tip + "\"");
        if (cazuri[i].asteptat) {
            EXPECT_EQ(c.at("v"), json::parse(cazuri[i].asteptat));
        }
    }
    // null is the empty text: the cell exists and holds a string, not a number or a blank.
    const json::value& nul = celula(carte, "T", "A2");
    ASSERT_TRUE(nul.is_object());
    EXPECT_EQ(text(nul.at("t")), "\"s\"");
    // The empty text may come back from openpyxl as either None or "", and both are accepted.
    EXPECT_TRUE(nul.at("v").is_null() || nul.at("v") == json::value(""));
}

// Keys match in any case ("SHEETS"), names are trimmed ("  Vânzări " becomes "Vânzări"), and a
// missing or empty name becomes FoaieN by position. The summary counts rows times the widest row's
// cells, so an empty sheet still exists as 0 × 0.
TEST_F(ScrieExcelTest, NewWorkbookHasHeaderFrozenRowWidthsAndSummaries) {
    const std::string cale = dosar / "raport.xlsx";
    // The expected widths all fit the cell text's length plus 2, no less than 8 and no more than
    // 62. For example, 12 characters give 14, 5 give 8, and 100 give 62.
    const std::string lung(100, 'x');
    const std::string argumente = R"({"SHEETS":[
        {"name":"  Vânzări ","rows":[["Total","","Nul","M","Mare","Lung"],
                                   [1,"",null,1000000,1234567,")" +
                                  lung + R"("],
                                   [2,""],[3]]},
        {"rows":[["singur"]]},
        {"name":"","rows":[]}]})";
    const std::string rezultat = ScrieExcel(cale, argumente);
    EXPECT_EQ(rezultat, "am scris registrul Excel " + cale +
                            ": Vânzări (4 rânduri × 6 coloane); Foaie2 (1 rânduri × 1 coloane); "
                            "Foaie3 (0 rânduri × 0 coloane)");

    const json::value carte = citesteCuOpenpyxl(cale);
    EXPECT_EQ(text(carte.at("foi")), R"(["Vânzări","Foaie2","Foaie3"])");
    EXPECT_EQ(carte.at("activa"), 0);
    EXPECT_EQ(carte.at("calcul"), true);

    const json::value& v = carte.at("date").at("Vânzări");
    // With more than one row, the pane is frozen below row 1.
    EXPECT_EQ(v.at("inghetat"), "A2");
    EXPECT_EQ(v.at("panou"), "bottomLeft");
    // "Total" 5 -> 8, empty strings -> no width, "<nil>" -> 8, "1e+06" -> 8,
    // "1.234567e+06" -> 14, 100 characters -> 62.
    EXPECT_EQ(v.at("latimi"), json::parse(R"({"A":8.0,"C":8.0,"D":8.0,"E":14.0,"F":62.0})"));
    // Every header cell up to column F is styled, including B1, which holds only an empty string
    // and gets no width.
    for (const char* ref : {"A1", "B1", "C1", "D1", "E1", "F1"}) {
        const json::value& c = celula(carte, "Vânzări", ref);
        SCOPED_TRACE(ref);
        ASSERT_TRUE(c.is_object());
        EXPECT_EQ(c.at("b"), true);
        EXPECT_EQ(c.at("u"), "FFEFEAE0");
    }
    // Only row 1 carries the header style; data rows have neither bold nor a fill.
    EXPECT_EQ(celula(carte, "Vânzări", "A2").at("b"), false);
    EXPECT_EQ(celula(carte, "Vânzări", "A2").at("u"), nullptr);
    // The one-cell row [3] still lands in row 4, so short rows keep their position.
    EXPECT_EQ(celula(carte, "Vânzări", "A4").at("v"), 3);

    // One row: no header style and nothing frozen.
    const json::value& s = carte.at("date").at("Foaie2");
    EXPECT_TRUE(s.at("inghetat").is_null());
    EXPECT_EQ(celula(carte, "Foaie2", "A1").at("b"), false);
    EXPECT_EQ(s.at("latimi"), json::parse(R"({"A":8.0})"));
}

// Row 1 has one cell, but the widest row has three. The header style must still reach B1 and C1,
// which the input never filled.
TEST_F(ScrieExcelTest, HeaderStyleCoversTheWidestRowEvenWhereTheFirstRowIsShort) {
    const std::string cale = dosar / "antet.xlsx";
    ASSERT_EQ(ScrieExcel(cale, R"({"sheets":[{"name":"A","rows":[["x"],[1,2,3]]}]})"),
              "am scris registrul Excel " + cale + ": A (2 rânduri × 3 coloane)");
    const json::value carte = citesteCuOpenpyxl(cale);
    for (const char* ref : {"A1", "B1", "C1"}) {
        SCOPED_TRACE(ref);
        EXPECT_EQ(celula(carte, "A", ref).at("b"), true);
    }
}

// Cells mode creates missing folders and accepts ".XLSM" in capitals. It trims cell references and
// ignores their case (" b2 " becomes B2). Sheet names match in any case ("date" is Date), and the
// empty name goes to the first sheet. `sheets` is ignored once `cells` is present, and all five
// entries are counted even where one overwrites another.
TEST_F(ScrieExcelTest, CellsModeCreatesTheWorkbookAndNamesItsSheets) {
    const std::string cale = dosar / "nou/dosar/celule.XLSM";
    const std::string rezultat = ScrieExcel(cale, R"({"cells":[
        {"sheet":"Date","cell":" b2 ","value":"=1+1"},
        {"sheet":"","cell":"a1","value":"activ"},
        {"sheet":"Alta","cell":"C3","value":5},
        {"sheet":"Date","cell":"A1","value":"suprascris"},
        {"sheet":"date","cell":"B1","value":true}],
        "sheets":[{"name":"Ignorat","rows":[[1],[2]]}]})");
    EXPECT_EQ(rezultat, "am schimbat 5 celule în " + cale);
    const json::value carte = citesteCuOpenpyxl(cale);
    EXPECT_EQ(text(carte.at("foi")), R"(["Date","Alta"])");
    EXPECT_EQ(carte.at("calcul"), true);
    EXPECT_EQ(celula(carte, "Date", "B2").at("v"), "=1+1");
    // A1 was first written as "activ" through the empty sheet name, then overwritten by the later
    // "Date" entry, so entries apply in order.
    EXPECT_EQ(celula(carte, "Date", "A1").at("v"), "suprascris");
    EXPECT_EQ(celula(carte, "Date", "B1").at("v"), true);
    EXPECT_EQ(celula(carte, "Alta", "C3").at("v"), 5);
    // New folders must get mode 0755 minus the process umask. The lambda reads the umask by
    // setting it to 0 and putting the old value back.
    struct stat st {};
    ASSERT_EQ(::stat((dosar / "nou/dosar").c_str(), &st), 0);
    EXPECT_EQ(
        st.st_mode & 0777, 0755 & ~[] {
            const mode_t m = ::umask(0);
            ::umask(m);
            return m;
        }());
}

// A leading "~" expands from HOME, so HOME is pointed at a temporary folder and restored right
// after the call, before any assertion can stop the test.
TEST_F(ScrieExcelTest, PathsAreExpandedAndExtensionsChecked) {
    const std::string acasa = dosar / "acasa";
    std::filesystem::create_directories(acasa);
    const char* vechi = ::getenv("HOME");
    const std::string pastrat = vechi ? vechi : "";
    ::setenv("HOME", acasa.c_str(), 1);
    const std::string rezultat = ScrieExcel("~/x.xlsx", R"({"cells":[{"cell":"A1","value":1}]})");
    ::setenv("HOME", pastrat.c_str(), 1);
    EXPECT_EQ(rezultat, "am schimbat 1 celule în " + acasa + "/x.xlsx");

    // Only the last path component's extension counts: "d.xlsx/fisier" and "a.xlsx.bak" are
    // refused with the same fixed text.
    for (const char* cale : {"a.xls", "a.csv", "fisier", "d.xlsx/fisier", "a.xlsx.bak"}) {
        EXPECT_EQ(ScrieExcel(dosar / cale, R"({"cells":[{"cell":"A1","value":1}]})"),
                  "eroare: write_excel scrie doar fișiere .xlsx")
            << cale;
    }
}

// An empty list counts the same as a missing key, and a top-level null the same as an empty
// object. No file may be created.
TEST_F(ScrieExcelTest, NeitherSheetsNorCellsIsRefusedWithTheFixedText) {
    for (const char* argumente :
         {"{}", R"({"sheets":[],"cells":[]})", "null", R"({"sheets":null})"}) {
        const std::string r = ScrieExcel(dosar / "gol.xlsx", argumente);
        EXPECT_EQ(r,
                  "eroare: dă-mi fie `sheets` (registru nou), fie `cells` (schimbări într-unul "
                  "existent)")
            << argumente;
        // The size is in bytes; the Romanian letters take two bytes each in UTF-8.
        EXPECT_EQ(r.size(), 88u);
    }
    EXPECT_FALSE(std::filesystem::exists(dosar / "gol.xlsx"));
}

// Wrong value types, broken or empty JSON and a number too large for a double (1e999) all count as
// decoding errors with a non-empty reason after the prefix.
TEST_F(ScrieExcelTest, WrongArgumentTypesAreDecodingErrors) {
    const char* cazuri[] = {
        R"({"sheets":"Foaie"})",
        R"({"sheets":[{"name":3,"rows":[]}]})",
        R"({"sheets":[{"name":"a","rows":[1,2]}]})",
        R"({"sheets":[{"name":"a","rows":"x"}]})",
        R"({"sheets":[5]})",
        R"({"cells":{"cell":"A1"}})",
        R"({"cells":[{"cell":1,"value":1}]})",
        R"({"cells":[{"sheet":false,"cell":"A1"}]})",
        R"({"cells":["A1"]})",
        R"([1,2])",
        R"("text")",
        R"({"sheets":[)",
        "",
        R"({"cells":[{"cell":"A1","value":1e999}]})",
    };
    const std::string cale = dosar / "vechi.xlsx";
    scrieTot(cale, "conținut vechi");
    for (const char* argumente : cazuri) {
        const std::string r = ScrieExcel(cale, argumente);
        EXPECT_EQ(r.rfind("eroare: argumente greșite: ", 0), 0u) << argumente << " -> " << r;
        EXPECT_GT(r.size(), std::string("eroare: argumente greșite: ").size()) << argumente;
    }
    // Decoding fails before the target is touched, so a file that is not even a workbook keeps its
    // bytes.
    EXPECT_EQ(citesteTot(cale), "conținut vechi");
    // An exact key wins over one in other letter case, whatever their order.
    EXPECT_EQ(ScrieExcel(dosar / "d.xlsx",
                         R"({"sheets":[{"name":"Exact","rows":[[1]]}],"Sheets":5,"SHEETS":"x"})"),
              "am scris registrul Excel " + dosar / "d.xlsx" + ": Exact (1 rânduri × 1 coloane)");
    // Key case does not matter; unknown keys are ignored.
    EXPECT_EQ(ScrieExcel(dosar / "k.xlsx",
                         R"({"Cells":[{"SHEET":"S","Cell":"A1","VALUE":1,"extra":[]}],"path":1})"),
              "am schimbat 1 celule în " + dosar / "k.xlsx");
}

// A workbook made in cells mode is the baseline. Every refused change below must leave its bytes
// identical.
TEST_F(ScrieExcelTest, BadCellsAndRefusedSheetsLeaveTheOldFileAlone) {
    const std::string cale = dosar / "pastrat.xlsx";
    ASSERT_EQ(ScrieExcel(cale, R"({"cells":[{"sheet":"S","cell":"A1","value":"vechi"}]})"),
              "am schimbat 1 celule în " + cale);
    const std::string inainte = citesteTot(cale);

    struct Caz {
        std::string argumente;
        std::string asteptat;  // the text's beginning
    };
    // The error quotes the cell text as given, untrimmed (" a0 "). A bad entry after a valid one
    // (B1) still refuses the whole batch. Refused references include row 0, a column past XFD, a
    // row past 1048576, an empty text and "$" signs. Refused sheet names include "/", a leading or
    // trailing apostrophe, brackets and 32 characters.
    const Caz cazuri[] = {
        {R"({"cells":[{"sheet":"S","cell":"B1","value":1},{"sheet":"S","cell":" a0 ","value":1}]})",
         "eroare la S! a0 : "},
        {R"({"cells":[{"sheet":"S","cell":"1A","value":1}]})", "eroare la S!1A: "},
        {R"({"cells":[{"sheet":"S","cell":"XFE1","value":1}]})", "eroare la S!XFE1: "},
        {R"({"cells":[{"sheet":"S","cell":"A1048577","value":1}]})", "eroare la S!A1048577: "},
        {R"({"cells":[{"sheet":"S","cell":"","value":1}]})", "eroare la S!: "},
        {R"({"cells":[{"sheet":"S","cell":"$A$1","value":1}]})", "eroare la S!$A$1: "},
        {R"({"cells":[{"sheet":"a/b","cell":"A1","value":1}]})", "eroare: foaia a/b: "},
        {R"({"cells":[{"sheet":"'x","cell":"A1","value":1}]})", "eroare: foaia 'x: "},
        {R"({"cells":[{"sheet":"x'","cell":"A1","value":1}]})", "eroare: foaia x': "},
        {R"({"cells":[{"sheet":"[x]","cell":"A1","value":1}]})", "eroare: foaia [x]: "},
        {R"({"cells":[{"sheet":"abcdefghijabcdefghijabcdefghijab","cell":"A1","value":1}]})",
         "eroare: foaia abcdefghijabcdefghijabcdefghijab: "},
    };
    // 501 nested arrays pass decoding but are refused for the cell itself, so the message names
    // S!A1 rather than the arguments.
    const std::string adanc = std::string(501, '[') + std::string(501, ']');
    const Caz foarteAdanc{R"({"cells":[{"sheet":"S","cell":"A1","value":)" + adanc + "}]}",
                          "eroare la S!A1: "};
    for (const Caz& c : cazuri) {
        const std::string r = ScrieExcel(cale, c.argumente);
        EXPECT_EQ(r.rfind(c.asteptat, 0), 0u) << c.argumente << " -> " << r;
        EXPECT_GT(r.size(), c.asteptat.size()) << r;
    }
    const std::string r = ScrieExcel(cale, foarteAdanc.argumente);
    EXPECT_EQ(r.rfind(foarteAdanc.asteptat, 0), 0u) << r;
    EXPECT_EQ(citesteTot(cale), inainte);
    // No file with this suffix may be left next to the target after a refused change.
    EXPECT_FALSE(std::filesystem::exists(cale + ".velmora-tmp"));

    // New-workbook mode: a refused second sheet, a cell past the last column.
    const std::string nou = dosar / "nou.xlsx";
    scrieTot(nou, "vechi");
    // A second sheet whose name differs from the first only in letter case is refused, as is a
    // name with ":". Either way the existing file stays as it was.
    EXPECT_EQ(
        ScrieExcel(nou, R"({"sheets":[{"name":"A"},{"name":"a"}]})").rfind("eroare: foaia a: ", 0),
        0u);
    EXPECT_EQ(ScrieExcel(nou, R"({"sheets":[{"name":"A"},{"name":"x:y"}]})")
                  .rfind("eroare: foaia x:y: ", 0),
              0u);
    EXPECT_EQ(citesteTot(nou), "vechi");
}

// Neither plain text, a zip archive without workbook parts, nor a folder named .xlsx may be
// replaced. Each gives "nu pot deschide" with a reason.
TEST_F(ScrieExcelTest, AFileThatIsNotAWorkbookIsNotOverwritten) {
    const std::string cale = dosar / "text.xlsx";
    scrieTot(cale, "nu sunt o arhivă");
    const std::string r = ScrieExcel(cale, R"({"cells":[{"cell":"A1","value":1}]})");
    EXPECT_EQ(r.rfind("eroare: nu pot deschide " + cale + ": ", 0), 0u) << r;
    EXPECT_GT(r.size(), ("eroare: nu pot deschide " + cale + ": ").size());
    EXPECT_EQ(citesteTot(cale), "nu sunt o arhivă");

    // A zip archive that is not a workbook, and a folder.
    const std::string zip = dosar / "arhiva.xlsx";
    int cod = 0;
    // The archive is made with the shell's `zip`; `cod` receives its exit status, so the test
    // needs that tool installed.
    ruleaza("cd '" + dosar.cale().string() + "' && echo x > a.txt && zip -q arhiva.xlsx a.txt",
            cod);
    ASSERT_EQ(cod, 0);
    const std::string inainte = citesteTot(zip);
    EXPECT_EQ(ScrieExcel(zip, R"({"cells":[{"cell":"A1","value":1}]})")
                  .rfind("eroare: nu pot deschide " + zip + ": ", 0),
              0u);
    EXPECT_EQ(citesteTot(zip), inainte);
    std::filesystem::create_directories(dosar / "dosar.xlsx");
    EXPECT_EQ(ScrieExcel(dosar / "dosar.xlsx", R"({"cells":[{"cell":"A1","value":1}]})")
                  .rfind("eroare: nu pot deschide " + dosar / "dosar.xlsx" + ": ", 0),
              0u);
}

// A parent path that runs through a regular file must fail with a message naming that file.
TEST_F(ScrieExcelTest, UnwritableTargetsGiveTheSystemsError) {
    scrieTot(dosar / "fisier", "x");
    const std::string r = ScrieExcel(dosar / "fisier/sub/a.xlsx", R"({"sheets":[{"rows":[[1]]}]})");
    EXPECT_EQ(r.rfind("eroare: ", 0), 0u) << r;
    EXPECT_NE(r.find("fisier"), std::string::npos) << r;

    // A folder nobody may write in (root may write anywhere but in /proc).
    std::string neinscriptibil = "/proc/velmora.xlsx";
    // Mode 0555 blocks writing only for a non-root user, so root uses /proc instead.
    if (::geteuid() != 0) {
        std::filesystem::create_directories(dosar / "ro");
        ::chmod((dosar / "ro").c_str(), 0555);
        neinscriptibil = dosar / "ro/a.xlsx";
    }
    const std::string s = ScrieExcel(neinscriptibil, R"({"sheets":[{"rows":[[1]]}]})");
    EXPECT_EQ(s.rfind("eroare: ", 0), 0u) << s;
    // A failed write must not leave the target behind.
    EXPECT_FALSE(std::filesystem::exists(neinscriptibil));
}

}  // namespace
}  // namespace velmora
