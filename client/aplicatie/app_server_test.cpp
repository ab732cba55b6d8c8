// The application's operations against the stand-in service on loopback.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "client/aplicatie/app.hpp"
#include "client/aplicatie/coaja_test.hpp"
#include "client/aplicatie/depozit_test.hpp"
#include "client/aplicatie/timpi_test.hpp"
#include "comun/json_brut.hpp"
#include "comun/json_text.hpp"
#include "server/serviciu.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Non-strings are returned as their JSON text in parentheses, so a wrong type shows up in a failed
// comparison instead of throwing.
std::string text(const json::value& v) {
    return v.is_string() ? std::string(v.get_string()) : "(" + json::serialize(v) + ")";
}

std::string citeste(const std::string& cale) {
    std::ifstream f(cale);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Each test gets a running service, a temporary folder and an App connected to that service. All
// of them share the in-memory store and the recording shell.
class AppLaServer : public ::testing::Test {
protected:
    void SetUp() override {
        // A falsy result from Porneste means the service started. Otherwise the test stops before
        // any App is created.
        ASSERT_FALSE(serviciu_.Porneste());
        char sablon[] = "/tmp/velmora-app-XXXXXX";
        // mkdtemp rewrites the XXXXXX part in place, which is why the template is a writable char
        // array.
        dosar_ = mkdtemp(sablon);
        app_ = porneste({serviciu_.Adresa()});
    }
    void TearDown() override {
        // Teardown runs in reverse: the App goes first, then the service stops, then the folder is
        // removed.
        app_.reset();
        serviciu_.Opreste();
        fs::remove_all(dosar_);
    }
    // Attaches the recording shell, then polls every 10 ms for up to 5 s until the link reports a
    // connection. The App is returned even if it never connected, so later checks report the
    // failure.
    std::unique_ptr<App> porneste(std::vector<std::string> adrese, Timpi t = timpiScurte()) {
        auto a = std::make_unique<App>(std::move(adrese), depozit_, "", t);
        a->Pornire(&coaja_);
        const auto termen = std::chrono::steady_clock::now() + 5s;
        while (!a->leg()->Conectat() && std::chrono::steady_clock::now() < termen) {
            std::this_thread::sleep_for(10ms);
        }
        return a;
    }
    // An ASSERT inside a void helper only leaves the helper, not the test.
    void inregistreaza(const std::string& utilizator = "ana") {
        const auto r = app_->Inregistreaza("Ana Pop", utilizator, "parola-buna", "eu", "lucrez", "");
        ASSERT_FALSE(r.eroare) << r.eroare.text();
    }
    std::string conversatieNoua() {
        const auto c = app_->ConversatieNoua("velmora");
        EXPECT_FALSE(c.eroare) << c.eroare.text();
        // The id is read from the reply. .at throws if the reply has no "id", which also fails the
        // test.
        return std::string(c.valoare.at("id").as_string());
    }
    // The events of one conversation's turn, up to and including "inchis".
    std::vector<json::value> tura(const std::string& conv, size_t n = 1) {
        // Evenimente returns a copy, so each pass rebuilds the list from scratch and resets the
        // count. Nothing is counted twice. The loop returns once n "inchis" events are seen; after
        // 10 s it records a failure and returns what it found.
        std::vector<json::value> ev;
        const auto termen = std::chrono::steady_clock::now() + 10s;
        size_t inchise = 0;
        while (std::chrono::steady_clock::now() < termen) {
            ev.clear();
            inchise = 0;
            for (const auto& [nume, j] : coaja_.Evenimente()) {
                // A conversation's events are named "velmora:" followed by its id.
                if (nume != "velmora:" + conv) continue;
                ev.push_back(json::parse(j));
                if (text(ev.back().at("tip")) == "inchis") ++inchise;
            }
            if (inchise >= n) return ev;
            std::this_thread::sleep_for(20ms);
        }
        ADD_FAILURE() << "tura nu s-a încheiat";
        return ev;
    }
    // Returns the text of the first "rezultat" event. If there is none, it returns a marker that
    // no expected value matches.
    std::string rezultatUnealta(const std::vector<json::value>& ev) {
        for (const auto& e : ev) {
            if (text(e.at("tip")) == "rezultat") return std::string(e.at("text").as_string());
        }
        return "(niciun rezultat)";
    }
    // Answers the n-th approval prompt as the page would.
    std::future<json::value> raspunde(size_t n, bool da, std::string prefix = "") {
        // Runs on its own thread so the test can send the message meanwhile. It returns the whole
        // prompt so its fields can be checked.
        return std::async(std::launch::async, [this, n, da, prefix] {
            const json::value ev = json::parse(coaja_.AsteaptaEveniment("velmora:aprobare", n));
            app_->RaspundeAprobare(std::string(ev.at("id").as_string()), da, prefix);
            return ev;
        });
    }
    std::string cerereScriere(const std::string& cale, const std::string& continut) {
        return "/unealta write_file {\"path\":" + TextJson(cale) +
               ",\"content\":" + TextJson(continut) + "}";
    }
    // Goes through everything the service received, keeps only "apel" entries that decode, and
    // returns the last one with the given method. If none match, it returns nullopt.
    std::optional<Apel> ultimulApel(const std::string& metoda) {
        std::optional<Apel> gasit;
        for (const auto& p : serviciu_.Primite()) {
            if (p.Fel != "apel") continue;
            auto a = CitesteApel(p.Date);
            if (a && a.valoare.Metoda == metoda) gasit = a.valoare;
        }
        return gasit;
    }

    Serviciu serviciu_;
    std::string dosar_;
    DepozitInMemorie depozit_;
    CoajaInregistrata coaja_;
    std::unique_ptr<App> app_;
};

// Before the first account "are_conturi" is false. Registering stores the session under
// ("Velmora", "sesiune"). Deconecteaza empties the store. A wrong password leaves the user logged
// out.
TEST_F(AppLaServer, InregistrareaRetineSesiuneaIarIesireaOUita) {
    EXPECT_FALSE(app_->Poarta().valoare.at("are_conturi").as_bool());
    inregistreaza();
    EXPECT_EQ(app_->Cont(), "ana");
    EXPECT_FALSE(app_->JetonCurent().empty());
    EXPECT_NE((depozit_.intrari[{"Velmora", "sesiune"}]).find("\"utilizator\":\"ana\""),
              std::string::npos);
    EXPECT_TRUE(app_->Poarta().valoare.at("are_conturi").as_bool());
    EXPECT_EQ(text(app_->StareaCurenta().at("stare")), "conectat");
    app_->Deconecteaza();
    EXPECT_EQ(app_->Cont(), "");
    EXPECT_TRUE(depozit_.intrari.empty());
    const auto gresit = app_->Autentifica("ana", "alta-parola");
    EXPECT_TRUE(gresit.eroare);
    EXPECT_EQ(app_->Cont(), "");
    EXPECT_FALSE(app_->Autentifica("ana", "parola-buna").eroare);
    EXPECT_EQ(app_->Cont(), "ana");
}

// The new App reads the saved session from the shared store, so the account is known before the
// server confirms it with {"vie":true}.
TEST_F(AppLaServer, SesiuneaSalvataSeReatașeazaLaRepornire) {
    inregistreaza();
    app_.reset();
    app_ = porneste({serviciu_.Adresa()});
    EXPECT_EQ(app_->Cont(), "ana");
    EXPECT_EQ(coaja_.AsteaptaEveniment("velmora:sesiune"), R"({"vie":true})");
    EXPECT_TRUE(app_->Profil().at("gata").is_bool());
}

// A turn starts with "coada" and ends with "inchis". Its "text" pieces join into the service's
// echo, and the first message becomes the conversation's title.
TEST_F(AppLaServer, OTuraIntreagaSiMesajeleEi) {
    inregistreaza();
    const std::string conv = conversatieNoua();
    ASSERT_FALSE(app_->Trimite(conv, "salut"));
    const auto ev = tura(conv);
    std::vector<std::string> tipuri;
    std::string scris;
    for (const auto& e : ev) {
        tipuri.emplace_back(e.at("tip").as_string());
        if (text(e.at("tip")) == "text") scris += std::string(e.at("text").as_string());
    }
    EXPECT_EQ(tipuri.front(), "coada");
    EXPECT_EQ(tipuri.back(), "inchis");
    EXPECT_EQ(scris, "Ai scris: salut\n");
    const json::value mesaje = app_->Mesaje(conv);
    ASSERT_TRUE(mesaje.is_array());
    EXPECT_GE(mesaje.as_array().size(), 2u);
    const json::value lista = app_->Conversatii("velmora");
    ASSERT_EQ(lista.as_array().size(), 1u);
    EXPECT_EQ(text(lista.as_array()[0].at("titlu")), "salut");
}

// No mode was recorded for the new conversation, so write_file prompts. The diff shown comes from
// the file on disk. "nou\n" is 4 bytes.
TEST_F(AppLaServer, ScriereaInModulAprobareAsteaptaUtilizatorul) {
    inregistreaza();
    const std::string conv = conversatieNoua();
    const std::string cale = dosar_ + "/a.txt";
    std::ofstream(cale) << "vechi\n";
    auto raspuns = raspunde(1, true);
    ASSERT_FALSE(app_->Trimite(conv, cerereScriere(cale, "nou\n")));
    const json::value prompt = raspuns.get();
    EXPECT_EQ(text(prompt.at("unealta")), "write_file");
    EXPECT_EQ(text(prompt.at("tinta")), cale);
    EXPECT_EQ(text(prompt.at("diff")), "- vechi\n+ nou\n");
    EXPECT_EQ(rezultatUnealta(tura(conv)), "scris " + cale + " (4 octeți)");
    EXPECT_EQ(citeste(cale), "nou\n");
}

// Refusing leaves the file as it was. The last "rezultat" entry the service received is marked as
// refused.
TEST_F(AppLaServer, RefuzulLasaFisierulNeatins) {
    inregistreaza();
    const std::string conv = conversatieNoua();
    const std::string cale = dosar_ + "/a.txt";
    std::ofstream(cale) << "vechi\n";
    auto raspuns = raspunde(1, false, dosar_);
    ASSERT_FALSE(app_->Trimite(conv, cerereScriere(cale, "nou\n")));
    raspuns.get();
    EXPECT_EQ(rezultatUnealta(tura(conv)), "utilizatorul a refuzat");
    EXPECT_EQ(citeste(cale), "vechi\n");
    bool respins = false;
    for (const auto& p : serviciu_.Primite()) {
        if (p.Fel == "rezultat") respins = CitesteRezultat(p.Date).valoare.Respins;
    }
    EXPECT_TRUE(respins);
}

TEST_F(AppLaServer, ModulAutoCuScriereNuIntreaba) {
    inregistreaza();
    const std::string conv = conversatieNoua();
    // Empty strings for the other fields are still sent: the argument object has all 5 keys and
    // Titlu is "".
    ASSERT_FALSE(app_->SchimbaConversatie(conv, "", "", "auto", "").eroare);
    const auto a = ultimulApel("SchimbaConversatie");
    ASSERT_TRUE(a);
    const auto arg = json::parse(a->Arg).as_object();
    EXPECT_EQ(arg.size(), 5u);
    EXPECT_EQ(text(arg.at("Titlu")), "");
    const std::string cale = dosar_ + "/sub/b.txt";
    // The write goes into a subfolder that does not exist yet. It succeeds with 1 byte and no
    // prompt is emitted.
    ASSERT_FALSE(app_->Trimite(conv, cerereScriere(cale, "x")));
    EXPECT_EQ(rezultatUnealta(tura(conv)), "scris " + cale + " (1 octeți)");
    for (const auto& [nume, j] : coaja_.Evenimente()) EXPECT_NE(nume, "velmora:aprobare");
}

TEST_F(AppLaServer, UnealtaNepermisaEsteRefuzataPeLoc) {
    inregistreaza();
    const std::string conv = conversatieNoua();
    // A tool outside the allowed set is refused with a message and never reaches a prompt.
    ASSERT_FALSE(app_->Trimite(conv, "/unealta sterge_tot {}"));
    EXPECT_EQ(rezultatUnealta(tura(conv)),
              "unealta sterge_tot nu e permisă pe acest calculator");
    for (const auto& [nume, j] : coaja_.Evenimente()) EXPECT_NE(nume, "velmora:aprobare");
}

// The settings map is sent exactly as given, and the reply and a later Setari both show the new
// value.
TEST_F(AppLaServer, SetarileTrecNeschimbate) {
    inregistreaza();
    const json::object harta{{"server", "http://alt:1"}};
    const json::value r = app_->SalveazaSetari(harta);
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(text(r.at("server")), "http://alt:1");
    EXPECT_EQ(json::parse(ultimulApel("SalveazaSetari")->Arg), json::value(harta));
    EXPECT_EQ(text(app_->Setari().at("server")), "http://alt:1");
}

TEST_F(AppLaServer, ProfilulLaTimpExpiratEsteNegata) {
    inregistreaza();
    // The service never answers Profil, and the reply wait is 300 ms, so Profil falls back to
    // {"gata":false}.
    serviciu_.IgnoraRaspunsul("Profil");
    Timpi t = timpiScurte();
    t.raspuns = 300ms;
    app_.reset();
    app_ = porneste({serviciu_.Adresa()}, t);
    // Waiting for the session event first means the profile call is made after reattaching.
    coaja_.AsteaptaEveniment("velmora:sesiune");
    EXPECT_EQ(json::serialize(app_->Profil()), R"({"gata":false})");
}

// Neither address is served here, and the gate wait is 200 ms. The state falls back to
// "deconectat" with the first address, and lists are empty. Deconecteaza still clears the saved
// session without a server.
TEST(AppFaraServer, StareaDeRezervaSiIesireaLocala) {
    DepozitInMemorie depozit;
    CoajaInregistrata coaja;
    depozit.intrari[{"Velmora", "sesiune"}] = R"({"utilizator":"ana","jeton":"j"})";
    Timpi t = timpiScurte();
    t.poarta = 200ms;
    App app({"http://127.0.0.1:1", "http://127.0.0.1:2"}, depozit, "", t);
    app.Pornire(&coaja);
    const json::value s = app.StareaCurenta();
    EXPECT_EQ(text(s.at("stare")), "deconectat");
    EXPECT_EQ(text(s.at("mesaj")), "nu sunt conectat la server");
    EXPECT_EQ(text(s.at("server")), "http://127.0.0.1:1");
    EXPECT_EQ(text(s.at("nume_afisat")), "Velmora-Beta2.4");
    EXPECT_TRUE(s.at("modele").as_array().empty());
    EXPECT_EQ(json::serialize(app.Conversatii("velmora")), "[]");
    EXPECT_EQ(json::serialize(app.Mesaje("c1")), "[]");
    EXPECT_TRUE(app.Setari().is_null());
    EXPECT_EQ(app.Poarta().eroare.text(), "nu sunt conectat la server");
    app.Deconecteaza();
    EXPECT_EQ(app.Cont(), "");
    EXPECT_EQ(app.JetonCurent(), "");
    EXPECT_TRUE(depozit.intrari.empty());

    DepozitInMemorie gol;
    // With an empty address list, the reported server is the empty string.
    App faraAdrese({}, gol, "", t);
    faraAdrese.Pornire(&coaja);
    EXPECT_EQ(text(faraAdrese.StareaCurenta().at("server")), "");
}

}  // namespace
}  // namespace velmora
