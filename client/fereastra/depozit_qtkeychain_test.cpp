// The QtKeychain store against a real Secret Service: gnome-keyring on a private session bus.
#include "client/fereastra/depozit_qtkeychain.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "client/aplicatie/sesiune.hpp"
#include "client/fereastra/qt_test.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Returns all of the command's standard output; a command that cannot start yields "", which
// callers treat as failure (no newline, no "boolean true").
std::string ruleazaComanda(const std::string& comanda) {
    std::string iesire;
    if (FILE* p = ::popen(comanda.c_str(), "r")) {
        // fgets reads at most 511 bytes at a time; a longer line arrives in pieces, appended in
        // order.
        char linie[512];
        while (std::fgets(linie, sizeof linie, p)) iesire += linie;
        ::pclose(p);
    }
    return iesire;
}

// Starts `argumente` with `intrare` on its standard input; returns its pid.
pid_t pornesteCu(std::vector<const char*> argumente, const std::string& intrare) {
    // The read end becomes the child's descriptor 0 and the write end is closed in the child, so
    // the child sees end of input once the parent closes its copy.
    int teava[2];
    if (::pipe(teava) != 0) return -1;
    posix_spawn_file_actions_t actiuni;
    posix_spawn_file_actions_init(&actiuni);
    posix_spawn_file_actions_adddup2(&actiuni, teava[0], 0);
    posix_spawn_file_actions_addclose(&actiuni, teava[1]);
    // posix_spawnp needs a null-terminated argv; `argumente` is a by-value copy, so the caller's
    // list is untouched.
    argumente.push_back(nullptr);
    pid_t pid = -1;
    // The program is looked up on PATH, and the child inherits the environment set so far,
    // including the private bus address.
    if (posix_spawnp(&pid, argumente[0], &actiuni, nullptr, const_cast<char**>(argumente.data()),
                     environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actiuni);
    ::close(teava[0]);
    // The whole input is written, then the write end is closed; that close is the child's end of
    // input. A failed write also reports -1.
    if (::write(teava[1], intrare.data(), intrare.size()) < 0) pid = -1;
    ::close(teava[1]);
    return pid;
}

// A pid of 0 or -1 from a failed start is skipped, so kill never signals a process group; waitpid
// reaps the child.
void opreste(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// One private bus and keyring per test process, in a temporary home: the user's own keyring
// is never touched, and nothing is left behind.
class SecretServiceTest : public ::testing::Test {
  protected:
    // Runs once before the suite; every variable the bus, keyring and store consult points into
    // the temporary home before any daemon starts, so the daemons inherit it.
    static void SetUpTestSuite() {
        char sablon[] = "/tmp/velmora-chei-XXXXXX";
        // mkdtemp fills in the XXXXXX in place and creates the directory with mode 0700.
        acasa_ = ::mkdtemp(sablon);
        const std::string rulare = acasa_ + "/run";
        ::mkdir(rulare.c_str(), 0700);
        ::setenv("HOME", acasa_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (acasa_ + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (acasa_ + "/config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", rulare.c_str(), 1);

        // Both options print to descriptor 1: the address line, then the pid line, e.g.
        // "unix:path=…\n1234\n"; the first newline splits them.
        const std::string bus =
            ruleazaComanda("dbus-daemon --session --fork --print-address=1 --print-pid=1");
        const auto rand = bus.find('\n');
        ASSERT_NE(rand, std::string::npos) << "dbus-daemon nu a pornit";
        // stoi stops at the trailing newline of the pid line.
        pidBus_ = std::stoi(bus.substr(rand + 1));
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.substr(0, rand).c_str(), 1);

        // The password on standard input creates and unlocks the login keyring, so no prompt
        // is ever needed. In the foreground it stays our child, and ends when we end it.
        pidChei_ =
            pornesteCu({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                       "velmora");
        ASSERT_GT(pidChei_, 0) << "gnome-keyring-daemon nu a pornit";
        // Until the keyring owns its name, the bus would start a second, locked one on demand.
        bool gata = false;
        for (int i = 0; i < 100 && !gata; ++i) {
            gata = ruleazaComanda(
                       "dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                       "/org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "
                       "string:org.freedesktop.secrets 2>/dev/null")
                       .find("boolean true") != std::string::npos;
            if (!gata) ::usleep(50000);
        }
        ASSERT_TRUE(gata) << "Secret Service nu a apărut pe bus";
        // The store needs a QCoreApplication, so the shared application comes first.
        test::aplicatieQt();
        // One store for the whole suite; each test uses its own service and account names, so
        // entries left by one test do not meet another's.
        depozit_ = new DepozitQtKeychain();
    }

    // The store and its thread go while the keyring daemon still answers; then the daemon, the
    // bus, and the directory.
    static void TearDownTestSuite() {
        delete depozit_;
        depozit_ = nullptr;
        opreste(pidChei_);
        // dbus-daemon forked itself, so it is not our child: it is signalled but not reaped.
        if (pidBus_ > 0) ::kill(pidBus_, SIGTERM);
        // With an error_code, remove_all does not throw; a failure to remove is ignored.
        std::error_code ignorata;
        fs::remove_all(acasa_, ignorata);
    }

    DepozitQtKeychain& depozit() { return *depozit_; }

    // Static, so the static set-up and tear-down share this state with every test.
    static inline std::string acasa_;
    static inline pid_t pidBus_ = -1;
    static inline pid_t pidChei_ = -1;
    static inline DepozitQtKeychain* depozit_ = nullptr;
};

TEST_F(SecretServiceTest, StoresReplacesFetchesAndDeletesASecret) {
    const std::string secret = R"({"utilizator":"ană","jeton":"t\"1"})";
    ASSERT_FALSE(depozit().Pune("Velmora-test", "sesiune", "primul"));
    // A second Pune for the same service and account replaces "primul"; the quoted, non-ASCII
    // secret must come back byte for byte.
    ASSERT_FALSE(depozit().Pune("Velmora-test", "sesiune", secret));
    const Sau<std::string> citit = depozit().Ia("Velmora-test", "sesiune");
    ASSERT_FALSE(citit.eroare) << citit.eroare.text();
    EXPECT_EQ(citit.valoare, secret);

    ASSERT_FALSE(depozit().Sterge("Velmora-test", "sesiune"));
    // After Sterge, Ia reports an error rather than an empty value.
    EXPECT_TRUE(depozit().Ia("Velmora-test", "sesiune").eroare);
}

TEST_F(SecretServiceTest, EntriesAreKeptApartByServiceAndAccount) {
    ASSERT_FALSE(depozit().Pune("Velmora-test", "a", "1"));
    ASSERT_FALSE(depozit().Pune("Velmora-test", "b", "2"));
    ASSERT_FALSE(depozit().Pune("Alt-serviciu", "a", "3"));
    EXPECT_EQ(depozit().Ia("Velmora-test", "a").valoare, "1");
    EXPECT_EQ(depozit().Ia("Velmora-test", "b").valoare, "2");
    EXPECT_EQ(depozit().Ia("Alt-serviciu", "a").valoare, "3");
    // An entry is found only by its exact pair: an unknown account or an unknown service is an
    // error.
    EXPECT_TRUE(depozit().Ia("Velmora-test", "c").eroare);
    EXPECT_TRUE(depozit().Ia("Nimeni", "a").eroare);
}

// The bridge's worker threads and start-up use the store at the same time.
TEST_F(SecretServiceTest, ServesSeveralThreadsAtOnce) {
    // Six threads store and read their own accounts at once; all reach the store concurrently.
    std::vector<std::thread> fire;
    std::vector<std::string> citite(6);
    for (size_t i = 0; i < citite.size(); ++i) {
        fire.emplace_back([this, i, &citite] {
            const std::string cont = "fir" + std::to_string(i);
            // If Pune fails, that slot stays empty and the check below fails for its index.
            if (depozit().Pune("Velmora-test", cont, "secret " + cont)) return;
            citite[i] = depozit().Ia("Velmora-test", cont).valoare;
        });
    }
    // Joined before checking, so `citite` is not read while still being written.
    for (auto& f : fire) f.join();
    for (size_t i = 0; i < citite.size(); ++i) {
        EXPECT_EQ(citite[i], "secret fir" + std::to_string(i));
    }
}

TEST_F(SecretServiceTest, SessionGoesToTheKeyringAndLeavesTheFileAlone) {
    const std::string dosar = acasa_ + "/config/Velmora";
    fs::create_directories(dosar);
    const std::string fisier = dosar + "/sesiune.json";
    // A session an earlier run left in the file moves to the keyring at the next save.
    {
        std::FILE* f = std::fopen(fisier.c_str(), "w");
        std::fputs(R"({"utilizator":"vechi","jeton":"v"})", f);
        std::fclose(f);
    }

    Sesiune sesiune(depozit(), fisier);
    sesiune.salveazaSesiunea("ana", "jeton-1");
    // Saving into the keyring removes the old file instead of rewriting it.
    EXPECT_FALSE(fs::exists(fisier));
    // The session is stored as JSON under service "Velmora", account "sesiune".
    const Sau<std::string> secret = depozit().Ia("Velmora", "sesiune");
    ASSERT_FALSE(secret.eroare) << secret.eroare.text();
    EXPECT_EQ(secret.valoare, R"({"utilizator":"ana","jeton":"jeton-1"})");

    // With the file gone, this read can only come from the keyring.
    const SesiuneCitita citita = sesiune.citesteSesiunea();
    EXPECT_TRUE(citita.gasita);
    EXPECT_EQ(citita.utilizator, "ana");
    EXPECT_EQ(citita.jeton, "jeton-1");

    // Forgetting deletes the keyring entry, after which nothing is found.
    sesiune.uitaSesiuneaSalvata();
    EXPECT_TRUE(depozit().Ia("Velmora", "sesiune").eroare);
    EXPECT_FALSE(sesiune.citesteSesiunea().gasita);
}

}  // namespace
}  // namespace velmora
