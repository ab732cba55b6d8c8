/*
 * Tests the file search, the name matcher, the root list and the size text on real files in
 * temporary folders. Each fixture test builds files under a temporary home, searches only there
 * with a 30-second deadline, and compares the heading and the set of listed paths. The timing
 * tests use a zero or very short deadline instead, and the time-format test fixes TZ to UTC so the
 * local times are exact.
 */
#include "client/unelte/cauta_fisier.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <set>
#include <sstream>

#include "client/unelte/dosar_temporar_test.hpp"

namespace velmora {
namespace {

using test::DosarTemporar;
using test::VariabilaMediu;

// The paths listed by a report, one per hit line.
std::set<std::string> caiDin(const std::string& raport) {
    std::set<std::string> r;
    std::istringstream in(raport);
    std::string linie;
    std::getline(in, linie);  // the heading
    while (std::getline(in, linie)) r.insert(linie.substr(0, linie.find('\t')));
    return r;
}

std::string antet(const std::string& raport) {
    return raport.substr(0, raport.find('\n'));
}

class Cautare : public ::testing::Test {
  protected:
    DosarTemporar acasa;
    // Only the temporary home is searched, with a deadline long enough that it never ends a walk
    // early.
    OptiuniCautare doarAcasa() const {
        return OptiuniCautare{{acasa.cale()}, std::chrono::seconds(30)};
    }
};

// "AppData" and "dosar.cu.punct" do not start with ".", so they are entered. ".CONFIGX"
// lower-cases to ".configx", which is not exactly ".config", so it is hidden. Table names are
// skipped at any depth and in any case. max 0 means 60, so five hits carry no stop note.
TEST_F(Cautare, SkipsTheTableAndHiddenFoldersAtAnyDepthButEntersConfigAndAppData) {
    const std::string gasite[] = {
        acasa.fisier("Documente/raport_final.DOCX"), acasa.fisier(".config/app/raport_cfg"),
        acasa.fisier("AppData/Local/raport_app"),    acasa.fisier("adanc/a/b/c/d/e/f/RAPORT.txt"),
        acasa.fisier("dosar.cu.punct/raport"),
    };
    for (const char* sarit :
         {"a/dev/raport1", "x/y/run/raport2", "cache/raport3", "z/Cache/raport4", ".ssh/raport5",
          "a/.ascuns/raport6", "Node_Modules/raport7", "p/.git/raport8", "q/__pycache__/raport9",
          "snap/raport10", ".CONFIGX/raport11", "$Recycle.Bin/raport12", "proj/venv/raport13"}) {
        acasa.fisier(sarit);
    }
    const std::string r = CautaFisier("raport", 0, doarAcasa());
    EXPECT_EQ(caiDin(r), std::set<std::string>(std::begin(gasite), std::end(gasite))) << r;
    EXPECT_EQ(antet(r), "5 potriviri pentru „raport”:");
}

// A trailing "/" on the root still gives paths with single slashes.
TEST_F(Cautare, TheRootItselfFollowsTheFolderRule) {
    DosarTemporar d;
    d.fisier(".ascuns/raport");
    d.fisier("cache/raport");
    d.fisier("deschis/raport");
    const auto in = [&](const std::string& rad) {
        return CautaFisier("raport", 0, OptiuniCautare{{d / rad}, std::chrono::seconds(30)});
    };
    EXPECT_EQ(in(".ascuns"), "Nu există niciun fișier cu „raport” în nume pe calculatorul ăsta.");
    EXPECT_EQ(in("cache"), "Nu există niciun fișier cu „raport” în nume pe calculatorul ăsta.");
    EXPECT_EQ(caiDin(in("deschis/")), std::set<std::string>{d / "deschis/raport"});
}

// "leg_dosar" points at "tinta" but is not entered, so raport_intern is listed once.
// "raport_dosar" matches by name but is a folder, so it is not a hit. Both links named raport_ are
// hits.
TEST_F(Cautare, LinksAreHitsButNeverFollowedAndFoldersAreNeverHits) {
    acasa.fisier("tinta/raport_intern");
    acasa.fisier("raport_dosar/alt");
    ASSERT_EQ(symlink("/nu/exista", (acasa / "raport_leg_rupta").c_str()), 0);
    ASSERT_EQ(symlink((acasa / "tinta").c_str(), (acasa / "leg_dosar").c_str()), 0);
    ASSERT_EQ(symlink((acasa / "tinta").c_str(), (acasa / "raport_leg_dosar").c_str()), 0);
    const std::string r = CautaFisier("raport", 0, doarAcasa());
    EXPECT_EQ(caiDin(r),
              (std::set<std::string>{acasa / "tinta/raport_intern", acasa / "raport_leg_rupta",
                                     acasa / "raport_leg_dosar"}))
        << r;
    // The link's own size: the length of its target text.
    EXPECT_NE(r.find(acasa / "raport_leg_rupta" + "\t10 B\t"), std::string::npos) << r;
}

// Both pairs lower-case to the same path; "Ă" (C4 82) and "ă" (C4 83) exercise the multi-byte
// folding. 'R' (0x52) sorts before 'r' (0x72), and 'D' (0x44) before 'd' (0x64).
TEST_F(Cautare, PathsThatDifferOnlyInCaseCountOnce) {
    acasa.fisier("dup/RAPORT_x.txt");
    acasa.fisier("dup/raport_x.txt");
    acasa.fisier("Dup2/Ă/raport_y");
    acasa.fisier("dup2/ă/raport_y");
    const std::string r = CautaFisier("raport", 0, doarAcasa());
    // Lexical order: upper case first, so those are the ones reached first.
    EXPECT_EQ(caiDin(r),
              (std::set<std::string>{acasa / "dup/RAPORT_x.txt", acasa / "Dup2/Ă/raport_y"}))
        << r;
}

// The first root finds all 30 alone. The three threads that follow, one over a subfolder and two
// over the same root, find only repeats; 30 stays below 200, so there is no stop note.
TEST_F(Cautare, OverlappingRootsAreWalkedTogetherWithoutDoubleCounting) {
    for (int i = 0; i < 30; ++i) acasa.fisier("d" + std::to_string(i) + "/raport");
    const std::string r =
        CautaFisier("raport", 200,
                    OptiuniCautare{{acasa.cale(), acasa / "d1", acasa.cale(), acasa.cale()},
                                   std::chrono::seconds(30)});
    EXPECT_EQ(antet(r), "30 potriviri pentru „raport”:");
    EXPECT_EQ(caiDin(r).size(), 30u);
}

TEST_F(Cautare, StopsAtTheResultCount) {
    for (int i = 0; i < 70; ++i) acasa.fisier("f/raport" + std::to_string(100 + i));
    struct Caz {
        int64_t max;
        size_t asteptat;
    } cazuri[] = {{0, 60}, {-5, 60}, {201, 60}, {1, 1}, {200, 70}, {70, 70}, {69, 69}};
    for (const Caz& c : cazuri) {
        const std::string r = CautaFisier("raport", c.max, doarAcasa());
        std::string a = std::to_string(c.asteptat) + " potriviri pentru „raport”";
        // The stop note appears whenever the count was reached, including 70 of 70.
        if (c.asteptat < 70 || c.max == 70)
            a += " (m-am oprit la " + std::to_string(c.asteptat) + ")";
        EXPECT_EQ(antet(r), a + ":") << c.max;
        EXPECT_EQ(caiDin(r).size(), c.asteptat) << c.max;
    }
    // The first hit in walking order.
    EXPECT_EQ(caiDin(CautaFisier("raport", 1, doarAcasa())),
              std::set<std::string>{acasa / "f/raport100"});
}

TEST_F(Cautare, ListsHitsNewestFirstWithSizeAndLocalTime) {
    // With TZ=UTC, local time equals the UTC times noted beside each stamp. The sizes cover three
    // branches: 1023 gives "1023 B", 2048 gives "2 KB", 1048576 gives "1.0 MB".
    VariabilaMediu tz("TZ", "UTC");
    tzset();
    const struct {
        const char* nume;
        std::string continut;
        time_t moment;
    } fisiere[] = {
        {"vechi_raport", std::string(1023, 'v'), 1709629620},      // 5 Mar 2024 09:07 UTC
        {"nou_raport", std::string(2048, 'n'), 1735732800},        // 1 Jan 2025 12:00 UTC
        {"mijloc_raport", std::string(1048576, 'm'), 1718000000},  // 10 Jun 2024 06:13 UTC
    };
    for (const auto& f : fisiere) {
        const std::string c = acasa.fisier(f.nume, f.continut);
        // Access and modification times are both set to the stamp; only the modification time is
        // listed.
        const timespec t[2] = {{f.moment, 0}, {f.moment, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, c.c_str(), t, 0), 0);
    }
    // The leading spaces and trailing tab are trimmed before the name appears in the heading.
    EXPECT_EQ(CautaFisier("  raport\t", 0, doarAcasa()),
              "3 potriviri pentru „raport”:\n" + (acasa / "nou_raport") +
                  "\t2 KB\t1 Jan 2025 12:00\n" + (acasa / "mijloc_raport") +
                  "\t1.0 MB\t10 Jun 2024 06:13\n" + (acasa / "vechi_raport") +
                  "\t1023 B\t5 Mar 2024 09:07\n");
    unsetenv("TZ");
    tzset();
}

// Each line is well over 200 bytes (the folder name alone is 200), so 200 lines pass 40000 bytes;
// the report is cut there and the marker appended.
TEST_F(Cautare, ALongReportIsCapped) {
    const std::string lung(200, 'l');
    for (int i = 0; i < 200; ++i) acasa.fisier(lung + "/raport_" + std::to_string(i));
    const std::string r = CautaFisier("raport", 200, doarAcasa());
    ASSERT_EQ(r.size(), 40000 + std::string("\n…(tăiat)").size());
    EXPECT_EQ(r.substr(40000), "\n…(tăiat)");
}

TEST_F(Cautare, TextsForNoNameNoHitsAndTheDeadline) {
    acasa.fisier("a/raport");
    EXPECT_EQ(CautaFisier("", 0, doarAcasa()), "eroare: nu mi-ai spus ce fișier să caut");
    EXPECT_EQ(CautaFisier(" \t\n ", 0, doarAcasa()), "eroare: nu mi-ai spus ce fișier să caut");
    EXPECT_EQ(CautaFisier(" nimic_aici ", 0, doarAcasa()),
              "Nu există niciun fișier cu „nimic_aici” în nume pe calculatorul ăsta.");
    // With a 0 ms deadline the root walk stops before its first entry, and 0 ms prints as "0"
    // seconds.
    EXPECT_EQ(
        CautaFisier("raport", 0, OptiuniCautare{{acasa.cale()}, std::chrono::milliseconds(0)}),
        "Nu am găsit „raport” în timpul pe care îl am la dispoziție (0 secunde). Dacă știi "
        "măcar folderul, caută acolo și merge instant.");
    // 2400 ms is ample for one small folder, so the heading has no time note.
    EXPECT_EQ(antet(CautaFisier("raport", 0,
                                OptiuniCautare{{acasa.cale()}, std::chrono::milliseconds(2400)})),
              "1 potriviri pentru „raport”:");
}

TEST_F(Cautare, ADeadlinePassedDuringTheWalkEndsItAndSaysSo) {
    // The second root, /usr, cannot be walked within 20 ms.
    const std::string nume = "zq_velmora_unic_" + std::to_string(getpid());
    acasa.fisier(nume);
    const auto inceput = std::chrono::steady_clock::now();
    const std::string r =
        CautaFisier(nume, 0, OptiuniCautare{{acasa.cale(), "/usr"}, std::chrono::milliseconds(20)});
    EXPECT_LT(std::chrono::steady_clock::now() - inceput, std::chrono::seconds(5));
    const std::string cuGasit = "1 potriviri pentru „" + nume +
                                "” (căutare oprită de timp, pot fi și altele):\n" + (acasa / nume) +
                                "\t1 B\t";
    const std::string faraGasit =
        "Nu am găsit „" + nume + "” în timpul pe care îl am la dispoziție (0 secunde).";
    // Home is walked first. Either its file is found before 20 ms and the /usr walk is cut
    // (heading with the time note), or time runs out first (no-hits text, 20 ms printing as 0
    // seconds). The 5-second bound shows the deadline ends the walk.
    EXPECT_TRUE(r.rfind(cuGasit, 0) == 0 || r.rfind(faraGasit, 0) == 0) << r;
}

TEST(Radacini, HomeFirstThenTheWholeDisk) {
    // HOME points at a path that need not exist; it still comes first, then "/".
    VariabilaMediu h("HOME", "/acasa/eu");
    EXPECT_EQ(radacini(), (std::vector<std::string>{"/acasa/eu", "/"}));
}

// The cases cover plain texts as unanchored substrings, patterns anchored to the whole name
// ("f33.log" fails "f?.log"), escaped "*", malformed patterns matching nothing, and multi-byte
// names where "?" and a class stand for one whole character such as "Ș".
TEST(Potriveste, SubstringsAndShellPatternsInAnyCase) {
    struct Caz {
        const char* nume;
        const char* model;
        bool da;
    } cazuri[] = {
        {"raport_final.DOCX", "Raport", true},
        {"raport_final.DOCX", "final.doc", true},
        {"Scan.PDF", "*.pdf", true},
        {"scan.pdf.bak", "*.pdf", false},
        {"x[abc]y", "[abc]", true},
        {"a", "[abc]", false},
        {"b.txt", "[abc].txt", false},  // no "*" or "?": a substring, brackets included
        {"b.txt", "[abc]*", true},
        {"d.txt", "[^abc]*", true},
        {"a.txt", "[^abc]*", false},
        {"f3.log", "f?.LOG", true},
        {"f33.log", "f?.log", false},
        {"stea*.txt", "stea\\**", true},
        {"steaua.txt", "stea\\**", false},
        {"a", "[a-c", false},  // malformed: an unclosed class
        {"[a", "[a*", false},
        {"x\\", "x\\", true},   // no "*" or "?": a substring
        {"ab", "a*\\", false},  // malformed: a trailing escape
        {"ab", "a*[]", false},
        {"ȘCOALĂ.txt", "școală", true},
        {"ȘCOALĂ.txt", "?coal?.txt", true},
        {"ȘCOALĂ.txt", "[ș]*", true},
        {"", "*", true},
    };
    for (const Caz& c : cazuri)
        EXPECT_EQ(potriveste(c.nume, c.model), c.da) << c.nume << " ~ " << c.model;
}

// The cases sit at the edges of each unit: 1048575 truncates to "1023 KB", 1073741823 rounds to
// "1024.0 MB", and 5368709120 needs 64 bits.
TEST(MarimeOm, Table) {
    struct Caz {
        int64_t octeti;
        const char* text;
    } cazuri[] = {{0, "0 B"},
                  {1023, "1023 B"},
                  {1024, "1 KB"},
                  {1048575, "1023 KB"},
                  {1048576, "1.0 MB"},
                  {1572864, "1.5 MB"},
                  {1073741823, "1024.0 MB"},
                  {1073741824, "1.0 GB"},
                  {5368709120, "5.0 GB"}};
    for (const Caz& c : cazuri) EXPECT_EQ(marimeOm(c.octeti), c.text) << c.octeti;
}

}  // namespace
}  // namespace velmora
