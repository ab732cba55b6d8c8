/*
 * Tests the local diff, the table that decides when a tool needs approval, the contents of the
 * approval prompt, refusals and timeouts, folder approvals, link opening and the reattach gate.
 * The Aprobari fixture builds an App with an empty address list and a 300 ms approval wait, so an
 * unanswered prompt fails quickly instead of blocking the test. Its raspunde helper plays the page
 * on another thread: it waits for the n-th "velmora:aprobare" event, reads the id and answers it.
 * cereAprobare is called on the test thread, so the answer must be started before it.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <filesystem>
#include <fstream>
#include <future>

#include "client/aplicatie/app.hpp"
#include "client/aplicatie/coaja_test.hpp"
#include "client/aplicatie/depozit_test.hpp"
#include "client/aplicatie/diferenta.hpp"
#include "comun/json_text.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Worked cases: starting from an empty old text, each new line is listed as "+ ". Old "" against
// new "a\nb" counts one removed empty line ("- "). "a\r\n" and "a\n" differ, so CR stays part of
// the line. The reversed "a\nb\nc" reports no changes, so this comparison does not look at line
// order.
TEST(DiferentaLocala, CazuriDeBaza) {
    const struct {
        std::string vechi, nou, diff;
        int64_t adaugate, sterse;
    } cazuri[] = {
        {"a\nb\n", "a\nb\n", "(fără modificări)", 0, 0},
        {"", "a\nb\n", "+ a\n+ b\n", 2, 0},
        {"", "a\nb", "- \n+ a\n+ b\n", 2, 1},
        {"x\ny\nx\n", "y\n", "- x\n- x\n", 0, 2},
        {"a\r\nb", "a\nb", "- a\r\n+ a\n", 1, 1},
        {"a\nb\nc", "c\nb\na", "(fără modificări)", 0, 0},
    };
    for (const auto& c : cazuri) {
        const Diferenta d = diferentaLocala(c.vechi, c.nou);
        EXPECT_EQ(d.diff, c.diff) << c.vechi << "|" << c.nou;
        EXPECT_EQ(d.adaugate, c.adaugate);
        EXPECT_EQ(d.sterse, c.sterse);
    }
}

// 3000 lines make a full diff longer than 8000 bytes. The text is cut at exactly 8000 bytes and
// the marker is added. The counts still cover all 3000 added lines.
TEST(DiferentaLocala, TaieDupa8000DeOcteti) {
    std::string nou;
    for (int i = 0; i < 3000; ++i) nou += "linia " + std::to_string(i) + "\n";
    const Diferenta d = diferentaLocala("", nou);
    std::string intreg;
    for (int i = 0; i < 3000; ++i) intreg += "+ linia " + std::to_string(i) + "\n";
    EXPECT_EQ(d.diff, intreg.substr(0, 8000) + "\n…(diff tăiat)");
    EXPECT_EQ(d.adaugate, 3000);
    EXPECT_EQ(d.sterse, 0);
}

class Aprobari : public ::testing::Test {
protected:
    void SetUp() override {
        char sablon[] = "/tmp/velmora-aprobari-XXXXXX";
        dosar_ = mkdtemp(sablon);
        Timpi t;
        // A short approval wait keeps the timeout cases in these tests down to about 300 ms each.
        t.aprobare = 300ms;
        // With no addresses the App never reaches a server, so only the local approval logic runs.
        app_ = std::make_unique<App>(std::vector<std::string>{}, depozit_, "", t);
        app_->Pornire(&coaja_);
    }
    void TearDown() override { fs::remove_all(dosar_); }

    // Stands in for a conversation record from the server. A null acces leaves the key out, which
    // is stored as "mod|" with an empty access.
    void mod(const std::string& id, const char* mod, const char* acces) {
        json::object o{{"id", id}, {"mod", mod}};
        if (acces) o["acces"] = acces;
        const json::value v = o;
        app_->retineMod(&v);
    }
    // Diff and Tinta are set to values from the server on purpose, so a test can check that
    // write_file replaces them with locally computed ones.
    CereUnealta scriere(const std::string& cale, const std::string& continut) {
        CereUnealta c;
        c.Unealta = "write_file";
        c.ConvID = "c1";
        c.Arg = "{\"path\":" + TextJson(cale) + ",\"content\":" + TextJson(continut) + "}";
        c.Diff = "ce trimite serverul";
        c.Tinta = "altceva";
        return c;
    }
    // Answers the n-th prompt from the page's side.
    std::future<bool> raspunde(size_t n, bool da, std::string prefix = "") {
        return std::async(std::launch::async, [this, n, da, prefix] {
            const std::string ev = coaja_.AsteaptaEveniment("velmora:aprobare", n);
            const std::string id(json::parse(ev).at("id").as_string());
            return app_->RaspundeAprobare(id, da, prefix);
        });
    }

    // Counts how many approval prompts were emitted so far.
    size_t prompturi() {
        size_t n = 0;
        for (const auto& [nume, json] : coaja_.Evenimente()) n += nume == "velmora:aprobare";
        return n;
    }

    std::string dosar_;
    DepozitInMemorie depozit_;
    CoajaInregistrata coaja_;
    std::unique_ptr<App> app_;
};

// Write tools ask for approval unless the conversation is recorded with mod "auto" and acces
// "scriere". Read tools never ask, even for unknown conversations.
TEST_F(Aprobari, TabelulDeDecizie) {
    mod("auto-scriere", "auto", "scriere");
    mod("auto-citire", "auto", "citire");
    mod("aprobare-scriere", "aprobare", "scriere");
    mod("auto-fara-bara", "auto", nullptr);
    const char* scrie[] = {"write_file", "write_word", "write_excel", "write_powerpoint",
                           "run_command"};
    const char* citeste[] = {"read_file", "list_dir", "read_office", "find_file", "read_pdf"};
    for (const char* u : scrie) {
        EXPECT_TRUE(app_->trebuieAprobare("necunoscuta", u)) << u;
        EXPECT_FALSE(app_->trebuieAprobare("auto-scriere", u)) << u;
        EXPECT_TRUE(app_->trebuieAprobare("auto-citire", u)) << u;
        EXPECT_TRUE(app_->trebuieAprobare("aprobare-scriere", u)) << u;
        EXPECT_TRUE(app_->trebuieAprobare("auto-fara-bara", u)) << u;
    }
    for (const char* u : citeste) {
        EXPECT_FALSE(app_->trebuieAprobare("necunoscuta", u)) << u;
        EXPECT_FALSE(app_->trebuieAprobare("auto-citire", u)) << u;
    }
}

// A record without a mod, a record with a numeric id and a null pointer are all ignored.
// Conversations "c9" and "9" stay unknown and still ask.
TEST_F(Aprobari, InregistrariFaraIdSauModNuSuntRetinute) {
    const json::value fara_mod = json::parse(R"({"id":"c9","acces":"scriere"})");
    const json::value id_numeric = json::parse(R"({"id":9,"mod":"auto","acces":"scriere"})");
    app_->retineMod(&fara_mod);
    app_->retineMod(&id_numeric);
    app_->retineMod(nullptr);
    EXPECT_TRUE(app_->trebuieAprobare("c9", "write_file"));
    EXPECT_TRUE(app_->trebuieAprobare("9", "write_file"));
}

// The file "vechi\ncomun\n" becomes "comun\nnou\n": one line removed and one added, and the shared
// line is not shown. A 36-character id matches the text form of a UUID. AsteaptaEveniment with its
// default n returns the first prompt.
TEST_F(Aprobari, ScriereaArataDiferentaCalculataLocal) {
    const std::string cale = dosar_ + "/a.txt";
    std::ofstream(cale) << "vechi\ncomun\n";
    auto raspuns = raspunde(1, true);
    EXPECT_TRUE(app_->cereAprobare(scriere(cale, "comun\nnou\n")));
    EXPECT_TRUE(raspuns.get());
    const json::value ev = json::parse(coaja_.AsteaptaEveniment("velmora:aprobare"));
    EXPECT_EQ(ev.at("unealta").as_string(), "write_file");
    EXPECT_EQ(ev.at("tinta").as_string(), cale);
    EXPECT_EQ(ev.at("diff").as_string(), "- vechi\n+ nou\n");
    EXPECT_EQ(ev.at("adaugate").as_int64(), 1);
    EXPECT_EQ(ev.at("sterse").as_int64(), 1);
    EXPECT_EQ(ev.at("id").as_string().size(), 36u);
}

// The responder returns true because its answer reached a waiting prompt. The call it answered
// still returns false, because the answer was no. The prefix given with a refusal is not stored.
TEST_F(Aprobari, RefuzulSiExpirareaIntorcFals) {
    auto refuz = raspunde(1, false, dosar_);
    EXPECT_FALSE(app_->cereAprobare(scriere(dosar_ + "/x", "y")));
    EXPECT_TRUE(refuz.get());
    // A refusal with a folder does not approve the folder: the next write asks again.
    EXPECT_FALSE(app_->cereAprobare(scriere(dosar_ + "/x", "y")));  // times out
    // By now the second prompt has timed out and its id is removed, so a late yes is rejected.
    const auto ev = json::parse(coaja_.AsteaptaEveniment("velmora:aprobare", 2));
    EXPECT_FALSE(app_->RaspundeAprobare(std::string(ev.at("id").as_string()), true, ""));
    EXPECT_FALSE(app_->RaspundeAprobare("nu-exista", true, ""));
}

// A yes with a folder prefix lets later writes under that prefix through without a prompt, even in
// another conversation. A path that leaves the folder through ".." still prompts. Deconecteaza
// forgets the approved folders, so the third prompt appears.
TEST_F(Aprobari, DosarAprobatLasaScrierileSubElSaTreacaPanaLaDeconectare) {
    auto raspuns = raspunde(1, true, dosar_ + "/proiect");
    EXPECT_TRUE(app_->cereAprobare(scriere(dosar_ + "/proiect/a.txt", "x")));
    EXPECT_TRUE(raspuns.get());
    CereUnealta alta = scriere(dosar_ + "/proiect/sub/b.txt", "y");
    alta.ConvID = "alta-conversatie";
    EXPECT_TRUE(app_->cereAprobare(alta));
    // Leaving the folder through ".." is asked again (and times out here).
    EXPECT_FALSE(app_->cereAprobare(scriere(dosar_ + "/proiect/../secret.txt", "z")));
    EXPECT_EQ(prompturi(), 2u);
    app_->Deconecteaza();
    EXPECT_FALSE(app_->cereAprobare(scriere(dosar_ + "/proiect/a.txt", "x")));
    EXPECT_EQ(prompturi(), 3u);
}

// run_command is not write_file, so the title, target and counts sent by the server reach the
// prompt unchanged.
TEST_F(Aprobari, AlteUneltePastreazaCampurileServerului) {
    CereUnealta c;
    c.Unealta = "run_command";
    c.Titlu = "Rulează";
    c.Tinta = "ls -la";
    c.Diff = "";
    c.Adaugate = 4;
    auto raspuns = raspunde(1, true);
    EXPECT_TRUE(app_->cereAprobare(c));
    raspuns.get();
    const auto ev = json::parse(coaja_.AsteaptaEveniment("velmora:aprobare"));
    EXPECT_EQ(ev.at("tinta").as_string(), "ls -la");
    EXPECT_EQ(ev.at("titlu").as_string(), "Rulează");
    EXPECT_EQ(ev.at("adaugate").as_int64(), 4);
}

TEST(DeschideLink, DoarHttpSiHttpsCuLitereMici) {
    DepozitInMemorie depozit;
    CoajaInregistrata coaja;
    App app({}, depozit, "");
    app.Pornire(&coaja);
    for (const char* a : {"  https://velmora.ro/a ", "http://x", "HTTPS://x", "file:///etc/passwd",
                          "javascript:alert(1)", "ftp://x", ""}) {
        app.DeschideLink(a);
    }
    EXPECT_EQ(coaja.Adrese(), (std::vector<std::string>{"https://velmora.ro/a", "http://x"}));
}

// With no saved session the gate is open at once. A saved session is loaded by the constructor,
// and the gate stays closed until gataReatasarea is called. Calling it a second time does no harm.
TEST(Poarta, FaraSesiuneSalvataEsteDeschisaDeLaInceput) {
    DepozitInMemorie depozit;
    App fara({}, depozit, "");
    EXPECT_TRUE(fara.AsteaptaReatasarea(0ms));
    depozit.intrari[{"Velmora", "sesiune"}] = R"({"utilizator":"ana","jeton":"j"})";
    App cu({}, depozit, "");
    EXPECT_EQ(cu.Cont(), "ana");
    EXPECT_EQ(cu.JetonCurent(), "j");
    EXPECT_FALSE(cu.AsteaptaReatasarea(20ms));
    cu.gataReatasarea();
    cu.gataReatasarea();
    EXPECT_TRUE(cu.AsteaptaReatasarea(0ms));
}

}  // namespace
}  // namespace velmora
