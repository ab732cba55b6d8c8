/*
 * Tests for ExecutaLocal and CitesteVechi that call each tool through its name and JSON argument
 * text and compare the exact text returned. Each fixture makes a temporary folder and points HOME
 * at it, so "~/" paths resolve inside it and bash login scripts come from there. File tests build
 * their inputs with DosarTemporar, and the command tests run real bash processes. The expected
 * texts fix the error formats, the 40000-byte cap with its marker, and how outputs and exit
 * statuses are joined.
 */
#include "client/unelte/executa_local.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "client/unelte/dosar_temporar_test.hpp"
#include "comun/json_text.hpp"

namespace velmora {
namespace {

using test::DosarTemporar;
using test::VariabilaMediu;

// This marker is appended after the first 40000 bytes when an output is longer.
const std::string kTaiat = "\n…(tăiat)";

// Builds a one-key JSON object, with both key and value escaped by TextJson.
std::string arg(const std::string& cheie, const std::string& valoare) {
    return "{" + TextJson(cheie) + ":" + TextJson(valoare) + "}";
}

// Reads a whole file in binary mode, to check exactly what write_file stored.
std::string citeste(const std::string& cale) {
    std::ifstream f(cale, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class Dispecer : public ::testing::Test {
  protected:
    // Members are built in declaration order, so d exists before acasa takes its path.
    DosarTemporar d;
    VariabilaMediu acasa{"HOME", d.cale()};
};

TEST_F(Dispecer, ReadFileReturnsBytesUnchangedAndCapsPastFortyThousand) {
    // The length 10 is given explicitly because the bytes contain a NUL.
    const std::string binar("\x00\xff\xfe text\r\n", 10);
    struct Caz {
        std::string nume, continut, asteptat;
    } cazuri[] = {
        {"exact", std::string(40000, 'a'), std::string(40000, 'a')},
        {"peste", std::string(40000, 'b') + "c", std::string(40000, 'b') + kTaiat},
        {"binar", binar, binar},
        {"gol", "", ""},
    };
    // Each case is read once by its full path and once through "~/", which must expand to the same
    // file.
    for (const Caz& c : cazuri) {
        d.fisier(c.nume, c.continut);
        EXPECT_EQ(ExecutaLocal("read_file", arg("path", d / c.nume)), c.asteptat) << c.nume;
        EXPECT_EQ(ExecutaLocal("read_file", arg("path", "~/" + c.nume)), c.asteptat) << c.nume;
    }
}

TEST_F(Dispecer, ReadFileFailuresNameTheOperationAndPath) {
    d.dosar("un_dosar");
    struct Caz {
        std::string arg, asteptat;
    } cazuri[] = {
        {arg("path", d / "lipsa.txt"),
         "eroare: open " + (d / "lipsa.txt") + ": No such file or directory"},
        {arg("path", "~/lipsa.txt"),
         "eroare: open " + (d / "lipsa.txt") + ": No such file or directory"},
        {arg("path", d / "un_dosar"), "eroare: read " + (d / "un_dosar") + ": Is a directory"},
        // Not an object, or a path of another type: the path counts as empty.
        {"[1,2]", "eroare: open : No such file or directory"},
        {"nu e json", "eroare: open : No such file or directory"},
        {R"({"path": 5})", "eroare: open : No such file or directory"},
        {"", "eroare: open : No such file or directory"},
    };
    // A folder opens without error and only the read fails, so its message says "read" rather than
    // "open". The cases without a usable path show "open" followed by an empty path.
    for (const Caz& c : cazuri) EXPECT_EQ(ExecutaLocal("read_file", c.arg), c.asteptat) << c.arg;
}

TEST_F(Dispecer, ListDirWritesOneSortedLinePerEntryWithTheEntrysOwnSize) {
    d.fisier("lista/b.txt", "12345");
    d.fisier("lista/A.txt", "");
    d.dosar("lista/sub");
    // A dangling link and a link to a folder are set up here; list_dir must follow neither.
    ASSERT_EQ(symlink("/nu/exista/deloc", (d / "lista/leg").c_str()), 0);
    ASSERT_EQ(symlink(d.cale().c_str(), (d / "lista/leg_dosar").c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat((d / "lista/sub").c_str(), &st), 0);
    // "leg" reports 16, the length of its target "/nu/exista/deloc". "leg_dosar" reports the
    // length of the temporary path and gets no slash. Only "sub" is a folder, and it carries its
    // own stat size.
    const std::string asteptat = "A.txt\t0\nb.txt\t5\nleg\t16\nleg_dosar\t" +
                                 std::to_string(d.cale().size()) + "\nsub/\t" +
                                 std::to_string(st.st_size) + "\n";
    EXPECT_EQ(ExecutaLocal("list_dir", arg("path", d / "lista")), asteptat);
    EXPECT_EQ(ExecutaLocal("list_dir", arg("path", "~/lista")), asteptat);

    d.dosar("gol");
    // An empty folder gives an empty text, not "(fără ieșire)" or an error.
    EXPECT_EQ(ExecutaLocal("list_dir", arg("path", d / "gol")), "");
    EXPECT_EQ(ExecutaLocal("list_dir", arg("path", d / "lipsa")),
              "eroare: open " + (d / "lipsa") + ": No such file or directory");
    EXPECT_EQ(ExecutaLocal("list_dir", arg("path", d / "lista/b.txt")),
              "eroare: open " + (d / "lista/b.txt") + ": Not a directory");
}

TEST_F(Dispecer, ListDirOfAHugeFolderIsCapped) {
    d.dosar("mare");
    // Each line is "fisier_cu_nume_lung_1xxxx\t1\n", 28 bytes, so 2500 entries make 70000 bytes,
    // well past the cap.
    for (int i = 0; i < 2500; ++i)
        d.fisier("mare/fisier_cu_nume_lung_" + std::to_string(10000 + i));
    const std::string r = ExecutaLocal("list_dir", arg("path", d / "mare"));
    ASSERT_EQ(r.size(), 40000 + kTaiat.size());
    EXPECT_EQ(r.substr(0, 28), "fisier_cu_nume_lung_10000\t1\n");
    // The cut lands exactly at byte 40000 of the listing, and the marker follows.
    EXPECT_EQ(r.substr(40000), kTaiat);
}

TEST_F(Dispecer, WriteFileCreatesFoldersAndReportsTheExpandedPathAndByteCount) {
    struct Caz {
        std::string arg, cale, continut, asteptat;
    } cazuri[] = {
        {R"({"path":"~/noi/a/b/c.txt","content":"ăîșțâ"})", d / "noi/a/b/c.txt", "ăîșțâ",
         "scris " + (d / "noi/a/b/c.txt") + " (10 octeți)"},
        {R"({"path":"~/gol.txt"})", d / "gol.txt", "", "scris " + (d / "gol.txt") + " (0 octeți)"},
        {R"({"path":"~/numar.txt","content":42})", d / "numar.txt", "",
         "scris " + (d / "numar.txt") + " (0 octeți)"},
    };
    // The first case needs three missing folders, and "ăîșțâ" is ten bytes in UTF-8, which is the
    // reported count. Missing or numeric content is written as an empty file.
    for (const Caz& c : cazuri) {
        EXPECT_EQ(ExecutaLocal("write_file", c.arg), c.asteptat);
        EXPECT_EQ(citeste(c.cale), c.continut);
    }
    struct stat st;
    ASSERT_EQ(stat((d / "noi/a").c_str(), &st), 0);
    // Folders are made with mode 0755 minus the process umask. The lambda reads the umask by
    // setting it to 0 and restoring the old value at once.
    EXPECT_EQ(
        st.st_mode & 0777, 0755 & ~[] {
            const mode_t m = umask(0);
            umask(m);
            return m;
        }());
}

TEST_F(Dispecer, WriteFileTruncatesAnExistingFile) {
    d.fisier("vechi.txt", "un text mult mai lung decât cel nou");
    EXPECT_EQ(
        ExecutaLocal("write_file", arg("path", d / "vechi.txt").insert(1, R"("content":"nou",)")),
        "scris " + (d / "vechi.txt") + " (3 octeți)");
    // The longer old text must be gone entirely, not only overwritten at the start.
    EXPECT_EQ(citeste(d / "vechi.txt"), "nou");
}

TEST_F(Dispecer, WriteFileFailuresAreSystemTexts) {
    d.fisier("fisier", "x");
    d.dosar("dosar");
    // The regular file in the middle of the path stops folder creation with "Not a directory",
    // naming that file.
    EXPECT_EQ(ExecutaLocal("write_file", arg("path", d / "fisier/sub/a.txt")),
              "eroare: mkdir " + (d / "fisier") + ": Not a directory");
    // A folder as target fails at open with "Is a directory".
    EXPECT_EQ(ExecutaLocal("write_file", arg("path", d / "dosar")),
              "eroare: open " + (d / "dosar") + ": Is a directory");
}

TEST_F(Dispecer, NamesWithoutABranchAreUnknown) {
    for (const char* n :
         {"read_pdf", "trimite_fisier", "indexeaza_local", "Read_File", "", "sterge_tot"}) {
        // "Read_File" shows that names match case-sensitively; the empty name is unknown too.
        EXPECT_EQ(ExecutaLocal(n, arg("path", d.cale())), std::string("unealtă necunoscută: ") + n);
    }
}

TEST_F(Dispecer, FindFileTruncatesMaxResultsAndFallsBackToSixty) {
    // Unique names under the temporary home: the search stops at the count before leaving it.
    const std::string nume = "zq_velmora_" + std::to_string(getpid()) + "_";
    // There are 65 matches, more than the fallback of 60, so each case is told apart by the count
    // it stops at.
    for (int i = 0; i < 65; ++i) d.fisier("cautare/" + nume + std::to_string(i));
    struct Caz {
        std::string arg;
        int asteptat;
    } cazuri[] = {
        {R"({"name":")" + nume + R"(","max_results":10.7})", 10},
        {R"({"name":")" + nume + R"(","max_results":3})", 3},
        {R"({"name":")" + nume + R"(","max_results":"12"})", 60},
        {R"({"name":")" + nume + R"(","max_results":-3.5})", 60},
        {R"({"name":")" + nume + R"(","max_results":201})", 60},
        {R"({"name":")" + nume + R"(","max_results":1e300})", 60},
        {R"({"name":")" + nume + R"("})", 60},
    };
    // A fractional count is truncated, so 10.7 gives 10. A string, a negative number, 201, a huge
    // number or no value all fall back to 60. Each case checks only the header line of the result.
    for (const Caz& c : cazuri) {
        const std::string r = ExecutaLocal("find_file", c.arg);
        const std::string inceput = std::to_string(c.asteptat) + " potriviri pentru „" + nume +
                                    "” (m-am oprit la " + std::to_string(c.asteptat) + "):\n";
        EXPECT_EQ(r.substr(0, inceput.size()), inceput) << c.arg;
    }
    // A name that is not a string counts as missing.
    EXPECT_EQ(ExecutaLocal("find_file", R"({"name":42})"),
              "eroare: nu mi-ai spus ce fișier să caut");
}

TEST(CitesteVechi, GivesTheWholeFileOrNothing) {
    DosarTemporar d;
    VariabilaMediu acasa("HOME", d.cale());
    // 100000 bytes is far above the 40000 cap of read_file, and CitesteVechi must return it whole.
    const std::string mare(100000, 'z');
    d.fisier("mare.txt", mare);
    d.dosar("dosar");
    EXPECT_EQ(CitesteVechi(d / "mare.txt"), mare);
    EXPECT_EQ(CitesteVechi("~/mare.txt"), mare);
    EXPECT_EQ(CitesteVechi(d / "lipsa.txt"), "");
    // A folder, a missing file and an empty path all give an empty string.
    EXPECT_EQ(CitesteVechi(d / "dosar"), "");
    EXPECT_EQ(CitesteVechi(""), "");
}

struct CazComanda {
    const char* nume;
    std::string arg;
    std::string asteptat;
};

// A home folder of its own keeps the user's login scripts out of the commands.
class RunCommand : public ::testing::TestWithParam<CazComanda> {
  protected:
    DosarTemporar d;
    VariabilaMediu acasa{"HOME", d.cale()};
};

// Same setup as RunCommand, for the tests that are not parametrized.
class RunCommandProcess : public ::testing::Test {
  protected:
    DosarTemporar d;
    VariabilaMediu acasa{"HOME", d.cale()};
};

TEST_P(RunCommand, GivesTheJoinedOutputAndTheOutcome) {
    EXPECT_EQ(ExecutaLocal("run_command", GetParam().arg), GetParam().asteptat);
}

// Wraps a shell command as the "command" argument and leaves shell unset, so bash is used.
std::string comanda(const std::string& c) {
    return arg("command", c);
}

// Stdout and stderr are merged in write order, and output made only of whitespace counts as none.
// A non-zero exit or a signal adds a bracketed line after the output. Stdin is empty, so cat ends
// at once. The cap is applied after the status line is added: in cap_with_suffix, 39990 bytes plus
// the first ten characters of "\n[exit status 7]" fill exactly 40000 before the marker.
INSTANTIATE_TEST_SUITE_P(
    Cazuri, RunCommand,
    ::testing::Values(
        CazComanda{"interleaved",
                   comanda("echo 1; echo 2 >&2; printf 3; printf 4 >&2; echo; echo 5"),
                   "1\n2\n34\n5\n"},
        CazComanda{"silent_success", comanda("true"), "(fără ieșire)"},
        CazComanda{"only_white_space", comanda("printf ' \\n\\t \\n'"), "(fără ieșire)"},
        CazComanda{"silent_exit_3", comanda("exit 3"), "\n[exit status 3]"},
        CazComanda{"output_and_failure", comanda("echo nu merge >&2; exit 1"),
                   "nu merge\n\n[exit status 1]"},
        CazComanda{"white_space_and_failure", comanda("echo; exit 2"), "\n\n[exit status 2]"},
        CazComanda{"killed", comanda("kill -KILL $$"), "\n[signal: Killed]"},
        CazComanda{"input_is_empty", comanda("cat; echo gata"), "gata\n"},
        CazComanda{"sh_is_bash", R"({"command":"echo $BASH_VERSION | cut -c1","shell":"sh"})",
                   "5\n"},
        CazComanda{"no_shell_is_bash", comanda("shopt -q login_shell && echo login"), "login\n"},
        CazComanda{"powershell_any_case", R"({"command":"Get-Date","shell":"PowerSHELL"})",
                   "\n[exec: \"powershell\": No such file or directory]"},
        CazComanda{"no_command", "{}", "(fără ieșire)"},
        CazComanda{"long_output_capped", comanda("head -c 100000 /dev/zero | tr '\\0' a; exit 4"),
                   std::string(40000, 'a') + kTaiat},
        CazComanda{"exactly_the_cap", comanda("head -c 40000 /dev/zero | tr '\\0' a"),
                   std::string(40000, 'a')},
        CazComanda{"cap_with_suffix", comanda("head -c 39990 /dev/zero | tr '\\0' a; exit 7"),
                   std::string(39990, 'a') + "\n[exit sta" + kTaiat}),
    [](const auto& info) { return std::string(info.param.nume); });

// The child sees the parent's environment and working folder; canonical is used because pwd -P
// resolves symbolic links.
TEST_F(RunCommandProcess, InheritsTheEnvironmentAndWorkingFolder) {
    VariabilaMediu v("VELMORA_PROBA_MEDIU", "valoare cu spații");
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(ExecutaLocal("run_command", comanda("echo \"$VELMORA_PROBA_MEDIU\"; pwd -P")),
              "valoare cu spații\n" + std::filesystem::canonical(cwd).string() + "\n");
}

TEST_F(RunCommandProcess, AMissingExecutableOnThePathIsReportedNotThrown) {
    // With PATH pointing nowhere, bash cannot be found, and the failure comes back as an exec
    // text.
    VariabilaMediu cale("PATH", "/nu/exista");
    EXPECT_EQ(ExecutaLocal("run_command", comanda("echo x")),
              "\n[exec: \"bash\": No such file or directory]");
}

TEST_F(RunCommandProcess, ACommandStartedMeanwhileDoesNotHoldBackTheOutput) {
    // The second command starts while the first one's pipe is open; if it inherited that pipe,
    // the first result would wait for the second command to end.
    ASSERT_EQ(mkfifo((d / "tub").c_str(), 0600), 0);
    // The first command finishes after about two seconds. The second starts 300 ms later and
    // blocks reading the named pipe until the test writes to it.
    auto rapid = std::async(std::launch::async, [] {
        return ExecutaLocal("run_command", comanda("sleep 2; echo rapid"));
    });
    usleep(300000);
    std::string lent;
    std::thread t(
        [&] { lent = ExecutaLocal("run_command", comanda("cat '" + (d / "tub") + "'")); });
    // The first result must arrive while the second command is still blocked. Only then is the
    // pipe written, so the second command can end and be joined.
    const bool gata = rapid.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    std::ofstream(d / "tub") << "lent";
    t.join();
    ASSERT_TRUE(gata);
    EXPECT_EQ(rapid.get(), "rapid\n");
    EXPECT_EQ(lent, "lent");
}

}  // namespace
}  // namespace velmora
