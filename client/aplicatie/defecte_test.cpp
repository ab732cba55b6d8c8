// The application under faults: the service dies and comes back during a streamed turn with
// prompts open, and the page's answers to prompts race each other.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>

#include "client/aplicatie/app.hpp"
#include "client/aplicatie/coaja_test.hpp"
#include "client/aplicatie/depozit_test.hpp"
#include "client/aplicatie/timpi_test.hpp"
#include "client/legatura/repornire_test.hpp"
#include "client/legatura/test_ajutor.hpp"
#include "comun/json_text.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> linii(const fs::path& f) {
    std::ifstream in(f);
    std::vector<std::string> r;
    for (std::string l; std::getline(in, l);) r.push_back(l);
    return r;
}

std::vector<Plic> rezultate(const Serviciu& s) {
    std::vector<Plic> r;
    for (auto& p : s.Primite()) {
        if (p.Fel == "rezultat") r.push_back(std::move(p));
    }
    return r;
}

class AppCuDefecte : public ::testing::Test {
  protected:
    void SetUp() override {
        CurataProxy();
        char sablon[] = "/tmp/velmora-app-defecte-XXXXXX";
        dosar_ = ::mkdtemp(sablon);
        acasa_.emplace((dosar_ / "acasa").string());
        // Kept in a file, so that a restarted service still knows the user and the session.
        optiuni_.fisierStare = (dosar_ / "stare.json").string();
        optiuni_.dosarIncarcari = (dosar_ / "incarcari").string();
        serviciu_ = std::make_unique<Serviciu>(optiuni_);
        ASSERT_FALSE(serviciu_->Porneste());
        t_ = timpiScurte();
        t_.raspuns = 2000ms * kFactorTimp;
        t_.aprobare = 3000ms * kFactorTimp;
        app_ =
            std::make_unique<App>(std::vector<std::string>{serviciu_->Adresa()}, depozit_, "", t_);
        app_->Pornire(&coaja_);
        ASSERT_TRUE(Pana(5s * kFactorTimp, [&] { return app_->leg()->Conectat(); }));
    }
    void TearDown() override {
        app_.reset();
        serviciu_.reset();
        acasa_.reset();
        fs::remove_all(dosar_);
    }
    // The log every command of these tests appends to: one line per run.
    fs::path jurnal() const { return dosar_ / "jurnal"; }
    std::string comanda(const std::string& eticheta) const {
        return "printf '%s\\n' " + eticheta + " >> '" + jurnal().string() + "'";
    }
    std::string cerereComanda(const std::string& eticheta) const {
        return "/unealta run_command {\"command\":" + TextJson(comanda(eticheta)) + "}";
    }
    // The prompt events so far, by their target.
    std::map<std::string, std::string> prompturi() {
        std::map<std::string, std::string> r;
        for (const auto& [nume, j] : coaja_.Evenimente()) {
            if (nume != "velmora:aprobare") continue;
            const auto ev = json::parse(j).as_object();
            r[std::string(ev.at("tinta").as_string())] = std::string(ev.at("id").as_string());
        }
        return r;
    }
    size_t evenimente(const std::string& nume, const std::string& contine = "") {
        size_t n = 0;
        for (const auto& [e, j] : coaja_.Evenimente()) {
            n += e == nume && j.find(contine) != std::string::npos;
        }
        return n;
    }

    fs::path dosar_;
    std::optional<AcasaGoala> acasa_;
    OptiuniServiciu optiuni_;
    std::unique_ptr<Serviciu> serviciu_;
    Timpi t_;
    DepozitInMemorie depozit_;
    CoajaInregistrata coaja_;
    std::unique_ptr<App> app_;
};

TEST_F(AppCuDefecte, ServiciulRepornitInTimpulTureiNuRuleazaNimicDeDouaOri) {
    ASSERT_FALSE(app_->Inregistreaza("Ana", "ana", "parola-buna", "", "", "").eroare);
    const auto c1 = app_->ConversatieNoua("velmora");
    const auto c2 = app_->ConversatieNoua("velmora");
    ASSERT_FALSE(c1.eroare || c2.eroare);
    const std::string conv1(c1.valoare.at("id").as_string());
    const std::string conv2(c2.valoare.at("id").as_string());

    // Two turns stream and each stops at a prompt for its command.
    ASSERT_FALSE(app_->Trimite(conv1, "început\n" + cerereComanda("aprobata")));
    ASSERT_FALSE(app_->Trimite(conv2, cerereComanda("neaprobata")));
    ASSERT_TRUE(Pana(5s * kFactorTimp, [&] { return prompturi().size() == 2; }));
    const auto prompt = prompturi();
    // A call that the service will never answer is on its way when it dies.
    serviciu_->IgnoraRaspunsul("Opreste");
    auto oprire = std::async(std::launch::async, [&] { return app_->Opreste(conv1); });
    ASSERT_TRUE(Pana(5s * kFactorTimp, [&] {
        for (const auto& p : serviciu_->Primite()) {
            if (p.Date.find("\"Opreste\"") != std::string::npos) return true;
        }
        return false;
    }));

    auto nou = RepornestePeAcelasiPort(*serviciu_, optiuni_);
    ASSERT_TRUE(nou);
    // The link comes back and re-attaches the session the service kept.
    EXPECT_EQ(coaja_.AsteaptaEveniment("velmora:sesiune", 1, 10s * kFactorTimp), R"({"vie":true})");
    EXPECT_EQ(evenimente("velmora:legatura", "\"conectat\":true"), 2u);
    EXPECT_EQ(app_->Cont(), "ana");

    // The user answers one prompt after the restart; the other one is never answered.
    EXPECT_TRUE(app_->RaspundeAprobare(prompt.at(comanda("aprobata")), true, ""));
    EXPECT_EQ(oprire.get().text(), "serverul nu a răspuns la Opreste");
    ASSERT_TRUE(Pana(5s * kFactorTimp, [&] { return linii(jurnal()).size() == 1; }));
    // The unanswered prompt is refused by its time-out; a late answer reaches nobody.
    std::this_thread::sleep_for(t_.aprobare);
    EXPECT_FALSE(app_->RaspundeAprobare(prompt.at(comanda("neaprobata")), true, ""));

    // On the new service a new turn runs its tool once and is answered once.
    const auto c3 = app_->ConversatieNoua("velmora");
    ASSERT_FALSE(c3.eroare);
    const std::string conv3(c3.valoare.at("id").as_string());
    ASSERT_FALSE(app_->SchimbaConversatie(conv3, "", "", "auto", "scriere").eroare);
    ASSERT_FALSE(app_->Trimite(conv3, cerereComanda("dupa")));
    ASSERT_TRUE(Pana(5s * kFactorTimp, [&] { return rezultate(*nou).size() == 1; }));
    app_.reset();

    EXPECT_EQ(linii(jurnal()), (std::vector<std::string>{"aprobata", "dupa"}));
    // The answer of the tool that ran across the restart belonged to the lost connection.
    ASSERT_EQ(rezultate(*nou).size(), 1u);
    EXPECT_EQ(CitesteRezultat(rezultate(*nou)[0].Date).valoare.Text, "(fără ieșire)");
    EXPECT_TRUE(rezultate(*serviciu_).empty());
}

TEST_F(AppCuDefecte, RaspunsurileConcurenteLaPrompturiAjungOSinguraData) {
    constexpr int kCereri = 40;
    // No mode is known for this conversation: every command asks.
    for (int i = 0; i < kCereri; ++i) {
        CereUnealta c;
        c.Unealta = "run_command";
        c.Arg = "{\"command\":" + TextJson(comanda("c" + std::to_string(i))) + "}";
        c.ConvID = "necunoscuta";
        serviciu_->TrimiteTuturor(
            Plic{"cere_unealta", "c" + std::to_string(i), ScrieCereUnealta(c), ""});
    }
    ASSERT_TRUE(Pana(10s * kFactorTimp, [&] { return evenimente("velmora:aprobare") == kCereri; }));
    std::vector<std::string> iduri;
    for (const auto& [nume, j] : coaja_.Evenimente()) {
        if (nume == "velmora:aprobare") iduri.emplace_back(json::parse(j).at("id").as_string());
    }
    ASSERT_EQ(iduri.size(), static_cast<size_t>(kCereri));

    // Each prompt gets a yes and a no at the same moment; only one of them reaches it.
    std::vector<std::future<bool>> da, nu;
    for (const auto& id : iduri) {
        da.push_back(std::async(std::launch::async,
                                [&, id] { return app_->RaspundeAprobare(id, true, ""); }));
        nu.push_back(std::async(std::launch::async,
                                [&, id] { return app_->RaspundeAprobare(id, false, ""); }));
    }
    int aprobate = 0;
    for (int i = 0; i < kCereri; ++i) {
        const bool d = da[i].get(), n = nu[i].get();
        EXPECT_NE(d, n) << iduri[i];
        aprobate += d;
    }
    ASSERT_TRUE(Pana(10s * kFactorTimp, [&] { return rezultate(*serviciu_).size() >= kCereri; }));
    app_.reset();

    const auto r = rezultate(*serviciu_);
    ASSERT_EQ(r.size(), static_cast<size_t>(kCereri));
    std::map<std::string, Rezultat> dupaId;
    for (const auto& p : r) dupaId[p.ID] = CitesteRezultat(p.Date).valoare;
    ASSERT_EQ(dupaId.size(), static_cast<size_t>(kCereri));
    std::map<std::string, int> rulari;
    for (const auto& l : linii(jurnal())) ++rulari[l];
    EXPECT_EQ(static_cast<int>(rulari.size()), aprobate);
    for (const auto& [id, rez] : dupaId) {
        // A command ran exactly when its request was not refused.
        EXPECT_EQ(rulari.count(id), rez.Respins ? 0u : 1u) << id;
        EXPECT_EQ(rez.Text, rez.Respins ? "" : "(fără ieșire)") << id;
    }
    for (const auto& [id, n] : rulari) EXPECT_EQ(n, 1) << id;
}

}  // namespace
}  // namespace velmora
