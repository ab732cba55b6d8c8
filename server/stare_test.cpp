// The service's saved state across a restart, and sessions that expire, seen through the
// client's own link.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "client/legatura/gazda_de_test.hpp"
#include "client/legatura/legatura.hpp"
#include "client/legatura/test_ajutor.hpp"
#include "server/serviciu.hpp"

namespace velmora {
namespace {

namespace json = boost::json;
namespace fs = std::filesystem;

// The whole file as raw bytes.
std::string citeste(const fs::path& cale) {
    std::ifstream f(cale, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A temporary folder removed with everything in it at the end of the test.
struct DosarTemporar {
    // The pid and the test name keep concurrent runs and separate tests apart. Removing first
    // clears anything left by a run that crashed.
    DosarTemporar() {
        cale = fs::temp_directory_path() /
               ("velmora-stare-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(cale);
        fs::create_directories(cale);
    }
    ~DosarTemporar() { fs::remove_all(cale); }
    fs::path cale;
};

// One client: a link to the service with a recording host.
struct Client {
    // Without a token the host is marked ready to re-attach, as in the other fixture. With one,
    // the test checks the session event to see that the token was accepted.
    explicit Client(const Serviciu& s, std::string jeton = {}) : gazda(std::move(jeton)) {
        if (gazda.JetonCurent().empty()) gazda.gataReatasarea();
        leg =
            std::make_unique<Legatura>(std::vector<std::string>{s.Adresa()}, gazda, TimpiScurti());
        leg->Porneste();
        EXPECT_TRUE(gazda.AsteaptaEvenimente("velmora:legatura", 1, 5s, "\"conectat\":true"));
    }
    json::value cheama(const std::string& metoda, const json::object& arg = {}) {
        const auto r = leg->Cheama(metoda, json::serialize(arg));
        EXPECT_FALSE(r.eroare) << metoda << ": " << r.eroare.text();
        return r.valoare.empty() ? json::value() : json::parse(r.valoare);
    }
    std::string eroare(const std::string& metoda, const json::object& arg = {}) {
        return leg->Cheama(metoda, json::serialize(arg)).eroare.text();
    }
    GazdaDeTest gazda;
    std::unique_ptr<Legatura> leg;
};

class StareSalvata : public ::testing::Test {
  protected:
    void SetUp() override { CurataProxy(); }
    // Each call builds fresh options pointing at the same file, so services started one after
    // another share their state.
    OptiuniServiciu optiuni() {
        OptiuniServiciu o;
        o.fisierStare = (dosar_.cale / "stare.json").string();
        return o;
    }
    DosarTemporar dosar_;
};

TEST_F(StareSalvata, ARestartedServiceKeepsUsersSignedInWithTheirData) {
    const std::string parola = "parola-lunga-1";
    std::string jeton, conv, sursa;
    {
        Serviciu s(optiuni());
        ASSERT_FALSE(s.Porneste());
        Client c(s);
        jeton = std::string(c.cheama("Inregistreaza", {{"Nume", "Ana Pop"},
                                                       {"Utilizator", "ana"},
                                                       {"Parola", parola},
                                                       {"Reguli", "scurt"}})
                                .at("jeton")
                                .as_string());
        conv = std::string(c.cheama("ConversatieNoua", {{"Agent", ""}}).at("id").as_string());
        c.cheama("SchimbaConversatie",
                 {{"ID", conv}, {"Titlu", ""}, {"Model", ""}, {"Mod", "auto"}, {"Acces", ""}});
        c.cheama("Trimite", {{"ID", conv}, {"Text", "salut"}});
        ASSERT_TRUE(c.gazda.AsteaptaEvenimente("velmora:" + conv, 1, 5s, "\"inchis\""));
        // One file of 3 bytes gives ceil(3/1000) = 1 fragment, checked after the restart through
        // "StareaCurenta".
        sursa = std::string(
            c.cheama("AdaugaSursa",
                     {{"Nume", "note"},
                      {"Tip", "folder"},
                      {"Cale", "/acasa/note"},
                      {"Colectie", ""},
                      {"Descriere", "notițele mele"},
                      {"Fisiere", json::array{json::object{{"cale", "a.md"}, {"text", "abc"}}}}})
                .at("id")
                .as_string());
        c.cheama("SalveazaSetari", {{"server", "http://10.0.0.5:8099"}});
    }

    const fs::path fisier = dosar_.cale / "stare.json";
    const std::string text = citeste(fisier);
    struct stat st {};
    ASSERT_EQ(::stat(fisier.c_str(), &st), 0);
    // The state file is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Neither the password nor the token is written in the clear.
    EXPECT_EQ(text.find(parola), std::string::npos);
    EXPECT_EQ(text.find(jeton), std::string::npos);
    // Only the file itself is left: the temporary copies were renamed over it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dosar_.cale), fs::directory_iterator()), 1);

    Serviciu s(optiuni());
    ASSERT_FALSE(s.Porneste());
    // The second client presents the token saved before the restart and waits for the session to
    // be reported alive.
    Client c(s, jeton);
    ASSERT_TRUE(c.gazda.AsteaptaEvenimente("velmora:sesiune", 1, 5s, "\"vie\":true"));
    EXPECT_EQ(c.cheama("Profil").at("nume"), "Ana Pop");
    const auto lista = c.cheama("Conversatii", {{"Agent", "velmora"}});
    ASSERT_EQ(lista.as_array().size(), 1u);
    EXPECT_EQ(lista.at(0).at("titlu"), "salut");
    EXPECT_EQ(lista.at(0).at("mod"), "auto");
    const auto mesaje = c.cheama("Mesaje", {{"ID", conv}}).as_array();
    // The stored turn: the user's message and the agent's echo.
    ASSERT_EQ(mesaje.size(), 2u);
    EXPECT_EQ(mesaje[1].at("text"), "Ai scris: salut\n");
    const auto surse = c.cheama("Surse");
    ASSERT_EQ(surse.as_array().size(), 1u);
    EXPECT_EQ(surse.at(0).at("id").as_string(), sursa);
    EXPECT_EQ(surse.at(0).at("descriere"), "notițele mele");
    EXPECT_EQ(c.cheama("StareaCurenta").at("fragmente"), 1);
    EXPECT_EQ(c.cheama("Setari").at("server"), "http://10.0.0.5:8099");

    // New records do not reuse the ids of the old ones, and the password still works.
    const auto noua = c.cheama("AdaugaSursa", {{"Cale", "/acasa/alta"}});
    EXPECT_NE(noua.at("id").as_string(), sursa);
    c.cheama("Trimite", {{"ID", conv}, {"Text", "din nou"}});
    ASSERT_TRUE(c.gazda.AsteaptaEvenimente("velmora:" + conv, 1, 5s, "\"inchis\""));
    const auto toate = c.cheama("Mesaje", {{"ID", conv}}).as_array();
    ASSERT_EQ(toate.size(), 4u);
    EXPECT_NE(toate[2].at("id"), toate[0].at("id"));
    EXPECT_NE(toate[2].at("id"), toate[1].at("id"));
    EXPECT_EQ(c.cheama("Autentifica", {{"Utilizator", "ana"}, {"Parola", parola}}).at("utilizator"),
              "ana");
}

TEST_F(StareSalvata, ASignedOutTokenStaysRefusedAfterARestart) {
    std::string jeton;
    {
        Serviciu s(optiuni());
        ASSERT_FALSE(s.Porneste());
        Client c(s);
        jeton = std::string(
            c.cheama("Inregistreaza", {{"Nume", "Ion"}, {"Utilizator", "ion"}, {"Parola", "1234"}})
                .at("jeton")
                .as_string());
        c.cheama("Deconecteaza");
    }
    Serviciu s(optiuni());
    ASSERT_FALSE(s.Porneste());
    Client c(s);
    // A token that was signed out before the restart is still refused, while the account itself
    // remains.
    EXPECT_NE(c.eroare("Reataseaza", {{"Jeton", jeton}}).find("trebuie să te conectezi"),
              std::string::npos);
    EXPECT_EQ(c.cheama("Poarta").at("are_conturi"), true);
}

TEST_F(StareSalvata, AnUnreadableStateFileStopsTheStartAndIsLeftAlone) {
    const fs::path fisier = dosar_.cale / "stare.json";
    // Not JSON, JSON that is not an object, and an object the loader refuses: each must stop the
    // start.
    for (const std::string continut :
         {"nu e json", "[]",
          R"({"conturi":{"conturi":{"x":{"sare":"zz","hash":"00"}},"sesiuni":{}}})"}) {
        std::ofstream(fisier, std::ios::binary | std::ios::trunc) << continut;
        Serviciu s(optiuni());
        const Eroare e = s.Porneste();
        EXPECT_TRUE(e) << continut;
        // A failed start leaves the file byte for byte as it was.
        EXPECT_EQ(citeste(fisier), continut);
    }
}

TEST_F(StareSalvata, AStateFileThatCannotBeWrittenStopsTheStart) {
    OptiuniServiciu o;
    // The "lipsa" folder does not exist, so the state cannot be written and the start fails
    // instead of running unsaved.
    o.fisierStare = (dosar_.cale / "lipsa" / "stare.json").string();
    Serviciu s(o);
    EXPECT_TRUE(s.Porneste());
}

TEST(DurataSesiunii, AnExpiredSessionIsRefusedAndItsConnectionEnds) {
    CurataProxy();
    OptiuniServiciu o;
    o.durataSesiune = 300ms * kFactorTimp;
    Serviciu s(o);
    ASSERT_FALSE(s.Porneste());
    Client c(s);
    const auto raspuns =
        c.cheama("Inregistreaza", {{"Nume", "Ana"}, {"Utilizator", "ana"}, {"Parola", "1234"}});
    // The host is given the token so that the link can present it again after reconnecting.
    c.gazda.Jeton(std::string(raspuns.at("jeton").as_string()));
    EXPECT_EQ(c.cheama("Profil").at("nume"), "Ana");

    // Sleeps 50 ms past the session length, so the next call meets an expired token.
    std::this_thread::sleep_for(o.durataSesiune + 50ms);
    EXPECT_EQ(c.eroare("Profil"), "sesiunea a expirat: trebuie să te conectezi din nou");
    // The service closes the connection; the client comes back, its token is refused at
    // re-attach and the client forgets it.
    ASSERT_TRUE(c.gazda.AsteaptaEvenimente("velmora:legatura", 1, 5s, "\"conectat\":false"));
    ASSERT_TRUE(c.gazda.AsteaptaEvenimente("velmora:sesiune", 1, 5s, "\"vie\":false"));
    // The host saw exactly one token refused at re-attach.
    EXPECT_EQ(c.gazda.Respinse(), 1);

    // Signing in again gives a fresh session that works.
    c.cheama("Autentifica", {{"Utilizator", "ana"}, {"Parola", "1234"}});
    EXPECT_EQ(c.cheama("Profil").at("nume"), "Ana");
}

}  // namespace
}  // namespace velmora
