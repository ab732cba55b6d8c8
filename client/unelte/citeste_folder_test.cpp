/*
 * Tests for CitesteFolder and ScrieFisiereIndexate, each run against files built in a fresh
 * temporary folder. They fix which files a folder walk keeps: readable text or office documents,
 * valid UTF-8, under a size limit, outside skipped folders, and no links or special files. They
 * also fix the order and count of results, how a single named file or a "~" path is handled, and
 * the JSON form of the result list.
 */
#include "client/unelte/citeste_folder.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <boost/json.hpp>

#include "client/cititoare/ajutor_test.hpp"
#include "client/cititoare/citeste_office.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using fixturi::DosarTemporar;
using fixturi::scrieFisier;

// Paths only, in result order, so a whole expected list can be compared in one assertion.
std::vector<std::string> cai(const std::vector<FisierIndexat>& f) {
    std::vector<std::string> r;
    for (const auto& x : f) r.push_back(x.Cale);
    return r;
}

class Folder : public ::testing::Test {
  protected:
    // Paths are relative to the fixture's folder; the default content "x" is enough where only the
    // presence of a file matters.
    void fisier(const std::string& cale, const std::string& text = "x") {
        scrieFisier(d_ / cale, text);
    }
    DosarTemporar d_;
};

TEST_F(Folder, TextCitibilMicSiInOrdineLexicala) {
    fisier("notes.MD", "# notițe");
    fisier("data.csv", "a,b\n1,2\n");
    fisier("photo.png", "\x89PNG");
    // 3 << 20 is 3145728 bytes; the walk must leave this file out, while a file of the same size
    // is read when it is named directly.
    fisier("mare.txt", std::string(3 << 20, 'a'));
    fisier("sub/cod.py", "print(1)");
    fisier("sub/fara_extensie", "x");
    fisier("B.txt");
    fisier(".txt", "ascuns");
    fisier(".bashrc", "nu");
    const auto r = CitesteFolder(d_.cale().string());
    // The order is byte-wise, so ".txt" and the upper-case "B.txt" come before "data.csv". The dot
    // file with a text extension is kept, while ".bashrc", the PNG, the big file and the file
    // without extension are not.
    EXPECT_EQ(cai(r),
              (std::vector<std::string>{".txt", "B.txt", "data.csv", "notes.MD", "sub/cod.py"}));
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[2].Text, "a,b\n1,2\n");
    EXPECT_EQ(r[3].Text, "# notițe");
}

TEST_F(Folder, DosareleNeintrate) {
    for (const char* dosar :
         {"Build", "build", ".github", ".git", ".cache", ".cache-old", "cache", "node_modules",
          "__pycache__", ".venv", "venv", "dist", "Dist", "target", "x/build", "y/.cacheZ"}) {
        fisier(std::string(dosar) + "/a.txt");
    }
    // Only these four survive. The skipped names match case-sensitively and at any depth, both
    // ".cache-old" and ".cacheZ" are dropped, and plain "cache" is kept.
    EXPECT_EQ(
        cai(CitesteFolder(d_.cale().string())),
        (std::vector<std::string>{".github/a.txt", "Build/a.txt", "Dist/a.txt", "cache/a.txt"}));
    // The named folder itself is compared too.
    EXPECT_TRUE(CitesteFolder(d_ / "build").empty());
    EXPECT_TRUE(CitesteFolder(d_ / "build/").empty());
    EXPECT_EQ(cai(CitesteFolder(d_ / "Build")), std::vector<std::string>{"a.txt"});
}

TEST_F(Folder, UnFisierNumitDirectNuAreLimita) {
    const std::string mare(3 << 20, 'z');
    fisier("d/mare.TXT", mare);
    // Named directly, a file is returned under its base name and is not held to the size limit of
    // the walk.
    const auto r = CitesteFolder(d_ / "d/mare.TXT");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Cale, "mare.TXT");
    EXPECT_EQ(r[0].Text, mare);
    EXPECT_TRUE(CitesteFolder(d_ / "d/lipsa.txt").empty());
    // A missing file and an empty path both give an empty list rather than an error.
    EXPECT_TRUE(CitesteFolder("").empty());
}

TEST_F(Folder, DocumenteleOfficePrinCititor) {
    const std::string docx = d_ / "docs/raport.docx";
    fs::create_directories(d_ / "docs");
    // The .docx comes from a script, so it is a real document that CitesteOffice can open.
    fixturi::python("docx_exemplu.py", docx);
    fisier("docs/vechi.doc");
    fisier("docs/carte.pdf", "%PDF-1.4");
    fisier("docs/stricat.xlsx", "nu e zip");
    const auto r = CitesteFolder(d_ / "docs");
    // The .doc and .pdf files are left out, while the broken .xlsx is still listed and carries the
    // reader's error text as its content.
    ASSERT_EQ(cai(r), (std::vector<std::string>{"raport.docx", "stricat.xlsx"}));
    EXPECT_EQ(r[0].Text, CitesteOffice(docx));
    EXPECT_EQ(r[0].Text.rfind("# Raport anual\n\n", 0), 0u);
    EXPECT_EQ(r[1].Text.rfind("nu pot deschide fișierul: ", 0), 0u);
    const auto unul = CitesteFolder(docx);
    ASSERT_EQ(unul.size(), 1u);
    EXPECT_EQ(unul[0].Text, r[0].Text);
}

TEST_F(Folder, DoarUtf8Valid) {
    const struct {
        const char* nume;
        std::string octeti;
        bool citit;
    } cazuri[] = {
        {"ascii", "abc", true},
        {"diacritice", "ăîșțâ €𝄞", true},
        {"gol", "", true},
        {"latin1", "caf\xE9", false},
        {"supralung", "\xC0\xAF", false},
        {"surogat", "\xED\xA0\x80", false},
        {"peste U+10FFFF", "\xF4\x90\x80\x80", false},
        {"trunchiat", "abcdefgh\xE2\x82", false},
        {"continuare singura", "\x80", false},
        {"lung ascii apoi rau", std::string(64, 'a') + "\xFF" + std::string(7, 'b'), false},
    };
    // Each case becomes its own file so that one walk checks all of them; only the cases marked
    // citit may appear, and the empty file counts as valid.
    for (const auto& c : cazuri) fisier(std::string(c.nume) + ".txt", c.octeti);
    const auto r = CitesteFolder(d_.cale().string());
    for (const auto& c : cazuri) {
        const bool gasit = std::any_of(r.begin(), r.end(), [&](const FisierIndexat& f) {
            return f.Cale == std::string(c.nume) + ".txt";
        });
        EXPECT_EQ(gasit, c.citit) << c.nume;
    }
}

// At most 4000 files are kept. Folder a holds the 2500 even numbers f0000..f4998 and is taken
// whole first. The odd numbers in b then fill the remaining 1500 slots, ending at f2999.
TEST_F(Folder, PrimelePatruMiiDinOrdineaPlimbarii) {
    char nume[32];
    for (int i = 0; i < 5000; ++i) {
        std::snprintf(nume, sizeof nume, "f%04d.txt", i);
        fisier(std::string(i % 2 ? "b/" : "a/") + nume);
    }
    const auto r = CitesteFolder(d_.cale().string());
    ASSERT_EQ(r.size(), 4000u);
    EXPECT_EQ(r[0].Cale, "a/f0000.txt");
    EXPECT_EQ(r[2499].Cale, "a/f4998.txt");
    EXPECT_EQ(r[2500].Cale, "b/f0001.txt");
    EXPECT_EQ(r[3999].Cale, "b/f2999.txt");
}

TEST_F(Folder, LegaturileSimboliceSiFisiereleSpecialeNuSuntUrmate) {
    DosarTemporar afara;
    scrieFisier(afara / "secret.txt", "secret");
    scrieFisier(afara / "d/alt.txt", "alt");
    fisier("in/bun.txt", "bun");
    // This sets up links to a file and to a folder outside, a link to /dev/zero and a named pipe;
    // the walk must list only the regular file.
    fs::create_symlink(afara / "secret.txt", d_ / "in/leg.txt");
    fs::create_directory_symlink(afara / "d", d_ / "in/legd");
    fs::create_symlink("/dev/zero", d_ / "in/zero.txt");
    ASSERT_EQ(mkfifo((d_ / "in/coada.txt").c_str(), 0600), 0);
    EXPECT_EQ(cai(CitesteFolder(d_ / "in")), std::vector<std::string>{"bun.txt"});
    // A link the user names is followed, but only to a regular file.
    ASSERT_EQ(CitesteFolder(d_ / "in/leg.txt").size(), 1u);
    EXPECT_TRUE(CitesteFolder(d_ / "in/zero.txt").empty());
    EXPECT_TRUE(CitesteFolder(d_ / "in/coada.txt").empty());
}

TEST_F(Folder, TildaEsteDosarulAcasa) {
    fisier("acasa/n.md", "x");
    const char* h = getenv("HOME");
    const std::string vechi = h ? h : "";
    // HOME is saved and restored around the two calls so that later tests see the original value.
    setenv("HOME", (d_ / "acasa").c_str(), 1);
    const auto r = CitesteFolder("~");
    const auto r2 = CitesteFolder("~/n.md");
    setenv("HOME", vechi.c_str(), 1);
    EXPECT_EQ(cai(r), std::vector<std::string>{"n.md"});
    EXPECT_EQ(cai(r2), std::vector<std::string>{"n.md"});
}

TEST(ScrieFisiereIndexate, JsonSauNull) {
    // An empty list is written as the JSON literal null, not as an empty array.
    EXPECT_EQ(ScrieFisiereIndexate({}), "null");
    const std::string j =
        ScrieFisiereIndexate({{"a/b.md", "linia \"1\"\n\tți"}, {"c.txt", "taiat \xE2\x80"}});
    // The first 46 characters cover exactly the first object. Quotes, newline and tab are escaped,
    // while non-ASCII letters stay as raw UTF-8.
    EXPECT_EQ(j.substr(0, 46), "[{\"cale\":\"a/b.md\",\"text\":\"linia \\\"1\\\"\\n\\tți\"}");
    const auto v = boost::json::parse(j).as_array();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].at("cale").as_string(), "c.txt");
    // The text ending in an incomplete sequence must still come out as a string that parses.
    EXPECT_EQ(v[1].at("text").as_string(), "taiat \xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace velmora
