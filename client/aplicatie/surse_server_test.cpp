// Knowledge sources through the application against the stand-in service on loopback.
#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>
#include <filesystem>
#include <fstream>

#include "client/aplicatie/app.hpp"
#include "client/aplicatie/coaja_test.hpp"
#include "client/aplicatie/depozit_test.hpp"
#include "server/serviciu.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Returns the field as text. When the field is missing or not a string, it returns the whole value
// serialized in parentheses, so a failed comparison shows what actually came back.
std::string text(const json::value& v, const char* cheie) {
    const auto* o = v.if_object();
    const auto* x = o ? o->if_contains(cheie) : nullptr;
    return x && x->is_string() ? std::string(x->get_string()) : "(" + json::serialize(v) + ")";
}

// at throws when the key is missing, so a missing number fails the test instead of reading as
// zero.
int64_t numar(const json::value& v, const char* cheie) {
    return v.at(cheie).to_number<int64_t>();
}

// The record's text fields, each as expected.
void areTexte(const json::value& s,
              const std::vector<std::pair<const char*, std::string>>& campuri) {
    // Each mismatch is reported with its key.
    for (const auto& [cheie, valoare] : campuri) EXPECT_EQ(text(s, cheie), valoare) << cheie;
}

void scrie(const fs::path& cale, const std::string& continut) {
    std::ofstream(cale, std::ios::binary) << continut;
}

// One signed-in application with its own window shell and store.
struct Client {
    DepozitInMemorie depozit;
    CoajaInregistrata coaja;
    std::unique_ptr<App> app;

    // Short timeouts keep the tests quick. With conectat false, the client connects but never
    // signs in.
    Client(const std::string& adresa, const std::string& utilizator, bool conectat = true) {
        Timpi t;
        t.poarta = 1500ms;
        t.raspuns = 3s;
        t.pauza = 100ms;
        t.deschidere = 1s;
        app = std::make_unique<App>(std::vector<std::string>{adresa}, depozit, "", t);
        app->Pornire(&coaja);
        const auto termen = std::chrono::steady_clock::now() + 5s;
        // Polls every 10 ms until the link is up or 5 s have passed.
        while (!app->leg()->Conectat() && std::chrono::steady_clock::now() < termen) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(app->leg()->Conectat());
        if (!conectat) return;
        const auto r = app->Inregistreaza(utilizator, utilizator, "parola-buna", "", "", "");
        EXPECT_FALSE(r.eroare) << r.eroare.text();
    }
    size_t anunturi() {
        size_t n = 0;
        // Counts only the "velmora:surse" notices; each comparison adds 0 or 1.
        for (const auto& [nume, j] : coaja.Evenimente()) n += nume == "velmora:surse";
        return n;
    }
    // The only source listed; fails the test when there is not exactly one.
    json::value singura() {
        const json::value s = app->Surse();
        EXPECT_TRUE(s.is_array() && s.get_array().size() == 1) << json::serialize(s);
        // When the count is wrong it returns a null value, so a caller's at() then throws instead
        // of reading a wrong record.
        return s.is_array() && s.get_array().size() == 1 ? s.get_array()[0] : json::value();
    }
};

class SurseLaServer : public ::testing::Test {
  protected:
    void SetUp() override {
        // Porneste returns an error value; false means the service started.
        ASSERT_FALSE(serviciu_.Porneste());
        char sablon[] = "/tmp/velmora-surse-XXXXXX";
        dosar_ = mkdtemp(sablon);
        // 2500 bytes make three fragments, a short note one; the image is not read.
        scrie(dosar_ / "raport.txt", std::string(2500, 'a'));
        scrie(dosar_ / "note.md", "# Note\nceva\n");
        scrie(dosar_ / "poza.png", "\x89PNG");
    }
    void TearDown() override {
        serviciu_.Opreste();
        fs::remove_all(dosar_);
    }

    Serviciu serviciu_;
    fs::path dosar_;
};

TEST_F(SurseLaServer, CicluComplet) {
    Client ana(serviciu_.Adresa(), "ana");
    const auto adaugata =
        ana.app->AdaugaSursa("Rapoarte", "folder", dosar_.string(), "Proiect", "rapoartele lunare");
    ASSERT_FALSE(adaugata.eroare) << adaugata.eroare.text();
    const std::string id = text(adaugata.valoare, "id");
    // Adding a source must announce it through the shell.
    EXPECT_FALSE(ana.coaja.AsteaptaEveniment("velmora:surse").empty());

    json::value s = ana.singura();
    EXPECT_EQ(text(s, "id"), id);
    areTexte(s, {{"nume", "Rapoarte"},
                 {"cale", dosar_.string()},
                 {"colectie", "Proiect"},
                 {"descriere", "rapoartele lunare"},
                 {"stare", "indexat"},
                 {"detalii", "2 fișiere"}});
    // Three fragments from raport.txt plus one from note.md make four.
    EXPECT_EQ(numar(s, "fragmente"), 4);
    EXPECT_TRUE(s.at("activa").as_bool());
    // Only the length of "indexata" is checked: 20 characters.
    EXPECT_EQ(text(s, "indexata").size(), 20u) << text(s, "indexata");
    // The state record adds up the fragments of active sources.
    EXPECT_EQ(numar(ana.app->StareaCurenta(), "fragmente"), 4);

    ASSERT_FALSE(ana.app->SchimbaSursa(id, "Rapoarte vechi", "arhiva"));
    areTexte(ana.singura(), {{"nume", "Rapoarte vechi"}, {"descriere", "arhiva"}});

    // A switched-off source no longer counts in the state record.
    ASSERT_FALSE(ana.app->ComutaSursa(id, false));
    EXPECT_FALSE(ana.singura().at("activa").as_bool());
    // The switched-off source is still listed but counts for zero.
    EXPECT_EQ(numar(ana.app->StareaCurenta(), "fragmente"), 0);

    // Reindexing reads the folder again and replaces the record.
    scrie(dosar_ / "nou.txt", "adăugat după");
    ASSERT_FALSE(ana.app->ReindexeazaSursa(id));
    s = ana.singura();
    const std::string nou = text(s, "id");
    // A reindex deletes and re-adds the source, so the service gives it a new id.
    EXPECT_NE(nou, id);
    // The name and description carry over, but the collection moves from "Proiect" to "Toate
    // sursele".
    areTexte(s, {{"nume", "Rapoarte vechi"},
                 {"descriere", "arhiva"},
                 {"colectie", "Toate sursele"},
                 {"tip", "folder"}});
    EXPECT_EQ(numar(s, "fragmente"), 5);
    // The re-added source is active again, even though it was switched off before.
    EXPECT_TRUE(s.at("activa").as_bool());
    EXPECT_EQ(numar(ana.app->StareaCurenta(), "fragmente"), 5);

    ASSERT_FALSE(ana.app->StergeSursa(nou));
    EXPECT_EQ(ana.app->Surse(), json::array());
    EXPECT_EQ(numar(ana.app->StareaCurenta(), "fragmente"), 0);
    // Add, rename, switch, delete and add again, delete: one notice each.
    EXPECT_FALSE(ana.coaja.AsteaptaEveniment("velmora:surse", 6).empty());
}

TEST_F(SurseLaServer, IdNecunoscutSauAltUtilizator) {
    Client ana(serviciu_.Adresa(), "ana");
    Client bob(serviciu_.Adresa(), "bob");
    // With an empty name, the service names a single-file source after its file, here note.md.
    const auto a =
        ana.app->AdaugaSursa("", "fisier", (dosar_ / "note.md").string(), "Toate sursele", "");
    ASSERT_FALSE(a.eroare) << a.eroare.text();
    const std::string id = text(a.valoare, "id");
    EXPECT_EQ(text(a.valoare, "nume"), "note.md");
    EXPECT_EQ(numar(a.valoare, "fragmente"), 1);
    ASSERT_FALSE(ana.coaja.AsteaptaEveniment("velmora:surse").empty());

    // Another user's source is as unknown as a made-up id, and only its owner hears of it.
    for (const std::string& alt : {std::string("sursa-999"), id}) {
        SCOPED_TRACE(alt);
        for (const Eroare& e : {bob.app->SchimbaSursa(alt, "x", "y"),
                                bob.app->ComutaSursa(alt, false), bob.app->StergeSursa(alt)}) {
            EXPECT_NE(e.text().find("sursă necunoscută"), std::string::npos) << e.text();
        }
    }
    EXPECT_EQ(bob.app->Surse(), json::array());
    EXPECT_EQ(numar(bob.app->StareaCurenta(), "fragmente"), 0);
    // None of bob's failed calls produces a notice for either user.
    EXPECT_EQ(bob.anunturi(), 0u);
    EXPECT_TRUE(ana.singura().at("activa").as_bool());
    // ana still has only the one notice from her own add.
    EXPECT_EQ(ana.anunturi(), 1u);
    // Reindexing an id that is not listed does nothing and is not an error.
    EXPECT_FALSE(bob.app->ReindexeazaSursa(id));
    EXPECT_EQ(text(ana.singura(), "id"), id);
}

TEST_F(SurseLaServer, FaraConectareNuExistaSurse) {
    Client anonim(serviciu_.Adresa(), "", false);
    const auto a = anonim.app->AdaugaSursa("x", "folder", dosar_.string(), "Toate sursele", "");
    // The service refuses a signed-out client's add with a message asking it to sign in.
    EXPECT_NE(a.eroare.text().find("trebuie să te conectezi"), std::string::npos)
        << a.eroare.text();
    // The refused listing is hidden behind an empty list.
    EXPECT_EQ(anonim.app->Surse(), json::array());
    EXPECT_EQ(numar(anonim.app->StareaCurenta(), "fragmente"), 0);
}

}  // namespace
}  // namespace velmora
