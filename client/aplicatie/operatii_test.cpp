/*
 * Tests ApeleazaOperatie and NumeOperatii against an App that starts with a saved session for
 * "ana" in an in-memory secret store and a window shell that records what it is asked to open.
 * SetUp builds a fresh store, shell and App for each test, so recorded URLs and results never
 * carry over from one test to the next. The tests check that results come back as JSON, that bad
 * calls are rejected with an exact error text and no side effect, that the table holds exactly the
 * page's operations, and how an unknown approval id is answered.
 */
#include "client/aplicatie/operatii.hpp"

#include <gtest/gtest.h>

#include "client/aplicatie/coaja_test.hpp"
#include "client/aplicatie/depozit_test.hpp"

namespace velmora {
namespace {

class Operatii : public ::testing::Test {
protected:
    void SetUp() override {
        // The store is seeded under the same service and account pair that Sesiune uses, so the
        // App finds a signed-in session for "ana"; the "Cont" results below depend on it.
        depozit_.intrari[{"Velmora", "sesiune"}] = R"({"utilizator":"ana","jeton":"j"})";
        app_ = std::make_unique<App>(std::vector<std::string>{}, depozit_, "");
        // Pornire hands the App the recording shell, which is how the tests observe the URLs that
        // DeschideLink opens.
        app_->Pornire(&coaja_);
    }
    DepozitInMemorie depozit_;
    CoajaInregistrata coaja_;
    std::unique_ptr<App> app_;
};

TEST_F(Operatii, RezultatulVineCaJson) {
    const auto r = ApeleazaOperatie(*app_, "Cont", "[]");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.json, "\"ana\"");
    // An empty argument string counts as no arguments and gives the same result as "[]".
    EXPECT_EQ(ApeleazaOperatie(*app_, "Cont", "").json, "\"ana\"");
    const auto d = ApeleazaOperatie(*app_, "DeschideLink", R"(["https://velmora.ro"])");
    EXPECT_TRUE(d.ok);
    // An operation that returns nothing still reports ok, with the JSON text "null".
    EXPECT_EQ(d.json, "null");
    EXPECT_EQ(coaja_.Adrese(), std::vector<std::string>{"https://velmora.ro"});
}

TEST_F(Operatii, ApelurileStricateSuntRespinseFaraEfect) {
    // Each case holds a name, its arguments and the exact expected error. The cases cover an
    // unknown name, a name that differs only in case (so lookup is case-sensitive), a wrong type,
    // an object instead of an array, truncated JSON, too many arguments, a wrong type in the third
    // position, and too few arguments.
    const struct {
        const char* operatie;
        const char* argumente;
        const char* eroare;
    } cazuri[] = {
        {"NuExista", "[]", "operație necunoscută: NuExista"},
        {"cont", "[]", "operație necunoscută: cont"},
        {"DeschideLink", "[5]", "argumente nevalide pentru DeschideLink"},
        {"DeschideLink", R"({"a":1})", "argumente nevalide pentru DeschideLink"},
        {"DeschideLink", "[\"https://a\"", "argumente nevalide pentru DeschideLink"},
        {"DeschideLink", R"(["https://a","prea multe"])", "argumente nevalide pentru DeschideLink"},
        {"RaspundeAprobare", R"(["id","da",""])", "argumente nevalide pentru RaspundeAprobare"},
        {"SalveazaSetari", R"(["server"])", "argumente nevalide pentru SalveazaSetari"},
    };
    for (const auto& c : cazuri) {
        const auto r = ApeleazaOperatie(*app_, c.operatie, c.argumente);
        EXPECT_FALSE(r.ok) << c.operatie << c.argumente;
        EXPECT_EQ(r.json, c.eroare);
    }
    // None of the rejected DeschideLink calls may reach the shell.
    EXPECT_TRUE(coaja_.Adrese().empty());
}

TEST_F(Operatii, FiecareOperatieAPaginiiEsteInTabel) {
    const std::vector<std::string> asteptate = {
        "StareaCurenta", "Poarta", "Autentifica", "Inregistreaza", "Deconecteaza", "Cont",
        "SchimbaParola", "Profil", "SalveazaProfil", "Setari", "SalveazaSetari", "DeschideLink",
        "Opreste", "Conversatii", "ConversatieNoua", "SchimbaConversatie", "ComutaGandirea",
        "StergeConversatie", "Mesaje", "Trimite", "RaspundeAprobare", "Surse", "AdaugaSursa",
        "ReindexeazaSursa", "SchimbaSursa", "ComutaSursa", "StergeSursa", "AlegeFisier",
        "AlegeFolder", "DeschideInEditor", "TrimiteFisier", "ImagineServer"};
    auto nume = NumeOperatii();
    auto sortate = asteptate;
    std::sort(sortate.begin(), sortate.end());
    // The comparison is against the sorted list, so NumeOperatii must return the names sorted,
    // with no extras and no duplicates.
    EXPECT_EQ(nume, sortate);
}

TEST_F(Operatii, RaspundeAprobareLaUnIdNecunoscutDaFals) {
    // An approval id that nobody is waiting on is not an error: the call succeeds and answers
    // false.
    const auto r = ApeleazaOperatie(*app_, "RaspundeAprobare", R"(["nu-exista",true,""])");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.json, "false");
}

}  // namespace
}  // namespace velmora
