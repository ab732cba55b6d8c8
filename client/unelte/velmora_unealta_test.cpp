// The tool runner as a developer or a benchmark calls it: a real process, real output bytes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "client/unelte/dosar_temporar_test.hpp"

namespace velmora {
namespace {

using test::DosarTemporar;

// Holds the captured stdout of one shell line and its exit code; stare stays -1 when popen fails
// or when the child did not exit normally, for example when a signal killed it.
struct Iesire {
    std::string text;
    int stare = -1;
};

// Runs a shell line whose output (stdout only) is captured.
Iesire ruleaza(const std::string& linie) {
    Iesire r;
    // popen hands the line to the shell, so pipes and redirections written into `linie` (such as
    // 2>/dev/null) take effect. Only stdout comes back through the pipe, so stderr is captured
    // only when the line redirects it.
    FILE* p = popen(linie.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.text.append(buf, n);
    const int s = pclose(p);
    // pclose returns a wait status, and WEXITSTATUS means something only when WIFEXITED holds,
    // hence the -1 otherwise.
    r.stare = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return r;
}

// VELMORA_BIN comes from the build as a compile definition naming the directory of the built
// binaries.
const std::string kUnealta = std::string(VELMORA_BIN) + "/velmora-unealta";

// Single-quotes `s` for the shell. Each embedded quote becomes '\'', which closes the quote, adds
// an escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string ghilimele(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

TEST(VelmoraUnealta, PrintsTheToolsTextUnchangedAndExitsZero) {
    DosarTemporar d;
    // A home of its own keeps the user's login scripts out of run_command.
    test::VariabilaMediu acasa("HOME", d.cale());
    const std::string fisier = d.fisier("date.txt", "linia 1\nfără linie nouă la sfârșit");
    const std::string arg = R"({"path":")" + fisier + R"("})";
    struct Caz {
        std::string linie, asteptat;
    } cazuri[] = {
        {kUnealta + " read_file " + ghilimele(arg), "linia 1\nfără linie nouă la sfârșit"},
        {"printf '%s' " + ghilimele(arg) + " | " + kUnealta + " read_file -",
         "linia 1\nfără linie nouă la sfârșit"},
        {kUnealta + " sterge_tot '{}'", "unealta sterge_tot nu e permisă pe acest calculator"},
        {kUnealta + " trimite_fisier " + ghilimele(arg), "eroare: nu sunt conectat la un cont"},
        {kUnealta + " trimite_fisier " + ghilimele(R"({"path":")" + d.cale() + R"("})"),
         "eroare: " + d.cale() + " e un folder, nu un fișier"},
        {kUnealta + " indexeaza_local " + ghilimele(R"({"path":")" + (d / "lipsa") + R"("})"),
         "null"},
        {kUnealta + " run_command " + ghilimele(R"({"command":"echo a; echo b >&2; exit 5"})"),
         "a\nb\n\n[exit status 5]"},
        {kUnealta + " list_dir 'nu e json'", "eroare: open : No such file or directory"},
    };
    // Every case must exit 0, including refused tools and tool errors, because the runner reports
    // those only in its printed text.
    for (const Caz& c : cazuri) {
        const Iesire r = ruleaza(c.linie);
        EXPECT_EQ(r.text, c.asteptat) << c.linie;
        EXPECT_EQ(r.stare, 0) << c.linie;
    }
}

TEST(VelmoraUnealta, MissingArgumentsAreAUsageError) {
    // Each argument count other than exactly two must give status 2 and empty stdout. Stderr is
    // discarded here because the usage text goes there.
    for (const std::string args : {"", "read_file", "read_file '{}' in_plus"}) {
        const Iesire r = ruleaza(kUnealta + " " + args + " 2>/dev/null");
        EXPECT_EQ(r.text, "") << args;
        EXPECT_EQ(r.stare, 2) << args;
    }
    // With stderr merged into stdout, the usage message must name the UNEALTA placeholder.
    EXPECT_NE(ruleaza(kUnealta + " 2>&1").text.find("UNEALTA"), std::string::npos);
}

}  // namespace
}  // namespace velmora
