// Knowledge-source operations against the stand-in service on loopback, whose source methods
// the tests shape: what goes out, in which order, and what the page gets back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <mutex>
#include <thread>

#include "client/aplicatie/app.hpp"
#include "client/aplicatie/coaja_test.hpp"
#include "client/aplicatie/depozit_test.hpp"
#include "client/aplicatie/timpi_test.hpp"
#include "client/cititoare/ajutor_test.hpp"
#include "server/serviciu.hpp"

namespace velmora {
namespace {

using namespace std::chrono_literals;

class Surse : public ::testing::Test {
  protected:
    // Registers a handler for each of the five source methods. Every handler records the method
    // name and raw argument, then answers from fields the test sets.
    void SetUp() override {
        for (const char* m :
             {"Surse", "AdaugaSursa", "StergeSursa", "SchimbaSursa", "ComutaSursa"}) {
            serviciu_.InregistreazaMetoda(m, [this, m](const ApelServer& a) -> Sau<std::string> {
                // Handlers run on the service's threads, so every access to the recorded calls and
                // prepared answers takes mu_.
                std::lock_guard<std::mutex> l(mu_);
                apeluri_.emplace_back(m, a.arg);
                // Queued add failures are used one per call, front first. Once the queue is empty,
                // adds succeed with a fixed record.
                if (std::string(m) == "AdaugaSursa" && !esecuriAdauga_.empty()) {
                    const std::string e = esecuriAdauga_.front();
                    esecuriAdauga_.erase(esecuriAdauga_.begin());
                    return {{}, Eroare::cu(e)};
                }
                if (std::string(m) == "Surse") {
                    if (!eroareSurse_.empty()) return {{}, Eroare::cu(eroareSurse_)};
                    // The listing result is the test's text, returned as it is.
                    return {surse_, {}};
                }
                if (std::string(m) == "AdaugaSursa") return {R"({"id":"nou","fragmente":3})", {}};
                // The other methods succeed with an empty result.
                return {"", {}};
            });
        }
        ASSERT_FALSE(serviciu_.Porneste());
        app_ = std::make_unique<App>(std::vector<std::string>{serviciu_.Adresa()}, depozit_, "",
                                     timpiScurte());
        app_->Pornire(&coaja_);
        // A call made before the link is up fails at once; the page retries, the tests wait.
        const auto termen = std::chrono::steady_clock::now() + 10s;
        while (!app_->leg()->Conectat() && std::chrono::steady_clock::now() < termen) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(app_->leg()->Conectat());
    }
    void TearDown() override {
        // The App is destroyed while its service is still running, and only then is the service
        // stopped.
        app_.reset();
        serviciu_.Opreste();
    }
    std::vector<std::pair<std::string, std::string>> apeluri() {
        std::lock_guard<std::mutex> l(mu_);
        // Returns a copy taken under the lock, so tests can inspect it while handlers may still be
        // running.
        return apeluri_;
    }
    std::vector<std::string> metode() {
        std::vector<std::string> r;
        for (const auto& [m, a] : apeluri()) r.push_back(m);
        return r;
    }
    void surse(std::string json) {
        std::lock_guard<std::mutex> l(mu_);
        surse_ = std::move(json);
    }
    void esueazaAdauga(std::vector<std::string> erori) {
        std::lock_guard<std::mutex> l(mu_);
        esecuriAdauga_ = std::move(erori);
    }

    Serviciu serviciu_;
    DepozitInMemorie depozit_;
    CoajaInregistrata coaja_;
    std::unique_ptr<App> app_;
    fixturi::DosarTemporar dosar_;
    std::mutex mu_;
    std::vector<std::pair<std::string, std::string>> apeluri_;
    std::string surse_ = "[]";
    std::string eroareSurse_;
    std::vector<std::string> esecuriAdauga_;
};

TEST_F(Surse, ListaTreceNeschimbataSauDevineGoala) {
    surse(R"([{"id":"a","nume":"Note","cale":"~/n","descriere":"","stare":"gata"}])");
    // A well-formed list passes through unchanged.
    EXPECT_EQ(json::serialize(app_->Surse()),
              R"([{"id":"a","nume":"Note","cale":"~/n","descriere":"","stare":"gata"}])");
    // A "null" listing, and below a service error, both reach the page as an empty list.
    surse("null");
    EXPECT_EQ(app_->Surse(), json::array{});
    {
        std::lock_guard<std::mutex> l(mu_);
        eroareSurse_ = "interzis";
    }
    EXPECT_EQ(app_->Surse(), json::array{});
}

TEST(SurseFaraServer, ListaGoalaNuEroare) {
    DepozitInMemorie depozit;
    Timpi t = timpiScurte();
    t.raspuns = 300ms;
    t.poarta = 300ms;
    // The only address is one the tests do not serve, and Pornire(nullptr) leaves the App with no
    // shell.
    App app({"http://127.0.0.1:1"}, depozit, "", t);
    app.Pornire(nullptr);
    EXPECT_EQ(app.Surse(), json::array{});
    // Deleting reports the failure as an error, while Surse above hides its own failure behind an
    // empty list.
    EXPECT_TRUE(app.StergeSursa("x"));
}

TEST_F(Surse, AdaugaCitesteDosarulSiTrimiteCaleaNeexpandata) {
    fixturi::scrieFisier(dosar_ / "acasa/kb/a.md", "# A");
    fixturi::scrieFisier(dosar_ / "acasa/kb/sub/b.txt", "b");
    const char* h = getenv("HOME");
    const std::string vechi = h ? h : "";
    // HOME points into the temporary folder so that "~/kb" is read from there. It is restored
    // straight after the calls, before any assertion can return early.
    setenv("HOME", (dosar_ / "acasa").c_str(), 1);
    const auto r = app_->AdaugaSursa("Baza", "folder", "~/kb", "Toate sursele", "notițe");
    const auto lipsa = app_->AdaugaSursa("Nimic", "fisier", "~/nu-exista.md", "C", "");
    setenv("HOME", vechi.c_str(), 1);
    ASSERT_FALSE(r.eroare) << r.eroare.text();
    EXPECT_EQ(json::serialize(r.valoare), R"({"id":"nou","fragmente":3})");
    ASSERT_FALSE(lipsa.eroare);
    const auto a = apeluri();
    ASSERT_EQ(a.size(), 2u);
    // The path goes out as typed. Files are listed relative to the folder, a subfolder's file with
    // a slash, in this order.
    EXPECT_EQ(a[0].second,
              R"({"Nume":"Baza","Tip":"folder","Cale":"~/kb","Colectie":"Toate sursele",)"
              R"("Descriere":"notițe","Fisiere":[{"cale":"a.md","text":"# A"},)"
              R"({"cale":"sub/b.txt","text":"b"}]})");
    // A path that does not exist still adds, with "Fisiere":null.
    EXPECT_EQ(a[1].second, R"({"Nume":"Nimic","Tip":"fisier","Cale":"~/nu-exista.md",)"
                           R"("Colectie":"C","Descriere":"","Fisiere":null})");
    esueazaAdauga({"spațiu epuizat"});
    // The service's error text reaches the page unchanged.
    EXPECT_EQ(app_->AdaugaSursa("X", "folder", "/nu", "C", "").eroare.text(), "spațiu epuizat");
}

TEST_F(Surse, ReindexareaStergeSiAdaugaCaFolderInToateSursele) {
    fixturi::scrieFisier(dosar_ / "kb/a.md", "A");
    // The listing holds another source, one with a numeric id, and the target, which has type
    // fisier and collection Mea.
    surse(R"([{"id":"alta","cale":"/x"},{"id":7},{"id":"s1","nume":"Baza","cale":")" +
          dosar_.cale().string() + R"(/kb","descriere":"d","tip":"fisier","colectie":"Mea"}])");
    EXPECT_FALSE(app_->ReindexeazaSursa("s1"));
    const auto a = apeluri();
    // One listing, one delete, and a single add, because that add succeeds.
    ASSERT_EQ(metode(), (std::vector<std::string>{"Surse", "StergeSursa", "AdaugaSursa"}));
    EXPECT_EQ(a[1].second, R"({"ID":"s1"})");
    // The re-add uses folder and Toate sursele, not the listed fisier and Mea.
    EXPECT_EQ(a[2].second, R"({"Nume":"Baza","Tip":"folder","Cale":")" + dosar_.cale().string() +
                               R"(/kb","Colectie":"Toate sursele","Descriere":"d",)"
                               R"("Fisiere":[{"cale":"a.md","text":"A"}]})");
    // An id the server does not list: nothing else happens, and no error.
    EXPECT_FALSE(app_->ReindexeazaSursa("7"));
    EXPECT_EQ(metode().size(), 4u);
}

TEST_F(Surse, ReindexareaEsuataPuneSursaVecheInapoi) {
    // The path does not exist, so both adds carry "Fisiere":null.
    surse(R"([{"id":"s1","nume":"Baza","cale":"/nu-exista","descriere":"d","tip":"fisier",)"
          R"("colectie":"Mea"}])");
    esueazaAdauga({"serverul e ocupat"});
    // The first add fails and the restore succeeds, so the caller gets the first error alone.
    EXPECT_EQ(app_->ReindexeazaSursa("s1").text(), "serverul e ocupat");
    const auto a = apeluri();
    ASSERT_EQ(metode(),
              (std::vector<std::string>{"Surse", "StergeSursa", "AdaugaSursa", "AdaugaSursa"}));
    // The restore keeps the listed type and collection.
    EXPECT_EQ(a[3].second, R"({"Nume":"Baza","Tip":"fisier","Cale":"/nu-exista","Colectie":"Mea",)"
                           R"("Descriere":"d","Fisiere":null})");

    // With two failures queued, both adds fail and the two texts are combined.
    esueazaAdauga({"serverul e ocupat", "tot ocupat"});
    EXPECT_EQ(app_->ReindexeazaSursa("s1").text(),
              "serverul e ocupat (sursa veche nu a putut fi readăugată: tot ocupat)");
}

TEST_F(Surse, SchimbaComutaStergeCuCheileLor) {
    EXPECT_FALSE(app_->SchimbaSursa("s1", "Nou", "desc"));
    EXPECT_FALSE(app_->ComutaSursa("s1", false));
    EXPECT_FALSE(app_->ComutaSursa("s2", true));
    EXPECT_FALSE(app_->StergeSursa("s3"));
    const auto a = apeluri();
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0], (std::pair<std::string, std::string>{
                        "SchimbaSursa", R"({"ID":"s1","Nume":"Nou","Descriere":"desc"})"}));
    EXPECT_EQ(a[1].second, R"({"id":"s1","activa":false})");
    EXPECT_EQ(a[2].second, R"({"id":"s2","activa":true})");
    EXPECT_EQ(a[3].second, R"({"ID":"s3"})");
}

TEST_F(Surse, DialoguriSiDeschidereaPrinFereastra) {
    // Whatever is set in alegere is what the dialogs return; "" is an empty choice, not an error.
    coaja_.alegere = "/home/ana/doc.md";
    EXPECT_EQ(app_->AlegeFisier().valoare, "/home/ana/doc.md");
    coaja_.alegere = "";
    const auto f = app_->AlegeFolder();
    EXPECT_FALSE(f.eroare);
    EXPECT_EQ(f.valoare, "");
    // Each dialog passes its own title to the shell.
    EXPECT_EQ(coaja_.Dialoguri(),
              (std::vector<std::string>{"Alege un fișier pentru knowledge base",
                                        "Alege un folder pentru knowledge base"}));
    const char* h = getenv("HOME");
    const std::string vechi = h ? h : "";
    setenv("HOME", "/home/ana", 1);
    app_->DeschideInEditor("~/note ă.md");
    setenv("HOME", vechi.c_str(), 1);
    EXPECT_EQ(coaja_.Adrese(), std::vector<std::string>{"file:///home/ana/note ă.md"});
    // None of these calls reaches the service.
    EXPECT_TRUE(metode().empty());
}

}  // namespace
}  // namespace velmora
