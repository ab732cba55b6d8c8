/*
 * Tests Sesiune with an in-memory store, placing the fallback file in a fresh temporary folder for
 * each test so the real configuration folder is never touched. Setting the store to unavailable
 * forces the file path. The cases cover moving an old file into the store, the store winning over
 * the file, the permissions of the file and its folder, records that are not sessions, a folder
 * that cannot be created, a missing path, and how fisierSesiune follows the environment.
 */
#include "client/aplicatie/sesiune.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/aplicatie/depozit_test.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class SesiuneSalvata : public ::testing::Test {
protected:
    void SetUp() override {
        char sablon[] = "/tmp/velmora-sesiune-XXXXXX";
        // mkdtemp fills in the X's and creates the folder. The config/Velmora subfolders are left
        // absent, so saving must create them itself.
        radacina_ = mkdtemp(sablon);
        fisier_ = radacina_ + "/config/Velmora/sesiune.json";
    }
    void TearDown() override { fs::remove_all(radacina_); }
    std::string citeste() {
        std::ifstream f(fisier_);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    void scrie(const std::string& continut) {
        fs::create_directories(fs::path(fisier_).parent_path());
        // The helper writes with default permissions. It is used to plant old or malformed
        // records.
        std::ofstream(fisier_) << continut;
    }
    std::string radacina_, fisier_;
    DepozitInMemorie depozit_;
};

TEST_F(SesiuneSalvata, DepozitulPrimesteInregistrareaSiMutaFisierulVechi) {
    // This is a record left by an earlier run; saving to a working store must delete it.
    scrie(R"({"utilizator":"vechi","jeton":"v"})");
    Sesiune s(depozit_, fisier_);
    s.salveazaSesiunea("ana", "j1");
    EXPECT_EQ((depozit_.intrari[{"Velmora", "sesiune"}]), R"({"utilizator":"ana","jeton":"j1"})");
    EXPECT_FALSE(fs::exists(fisier_));
    const auto c = s.citesteSesiunea();
    EXPECT_TRUE(c.gasita);
    EXPECT_EQ(c.utilizator, "ana");
    EXPECT_EQ(c.jeton, "j1");
}

TEST_F(SesiuneSalvata, DepozitulCastigaFataDeFisier) {
    scrie(R"({"utilizator":"din-fisier","jeton":"f"})");
    depozit_.intrari[{"Velmora", "sesiune"}] = R"({"utilizator":"din-depozit","jeton":"d"})";
    // The store entry wins even though the file names a different user.
    EXPECT_EQ(Sesiune(depozit_, fisier_).citesteSesiunea().utilizator, "din-depozit");
}

TEST_F(SesiuneSalvata, FaraDepozitFisierulPrivatPrimesteSesiunea) {
    depozit_.indisponibil = true;
    Sesiune s(depozit_, fisier_);
    // The quote in the token checks that the record is stored as escaped JSON and reads back
    // unchanged.
    s.salveazaSesiunea("ana", "j\"2");
    EXPECT_EQ(citeste(), R"({"utilizator":"ana","jeton":"j\"2"})");
    struct stat st {};
    ASSERT_EQ(::stat(fisier_.c_str(), &st), 0);
    // The mode is masked down to its permission bits: 0600 for the file and 0700 for the folder
    // that creeazaDosare made.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(fs::path(fisier_).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(s.citesteSesiunea().jeton, "j\"2");
    s.uitaSesiuneaSalvata();
    EXPECT_FALSE(fs::exists(fisier_));
    EXPECT_FALSE(s.citesteSesiunea().gasita);
    s.uitaSesiuneaSalvata();  // nothing saved: nothing happens
}

TEST_F(SesiuneSalvata, InregistrariCareNuSuntSesiuni) {
    // Each case must read as "no session": empty, not JSON, not an object, an empty field, a
    // missing field, or a token that is not a string.
    const char* cazuri[] = {
        "",
        "nu e json",
        "[1,2]",
        R"("text")",
        R"({"utilizator":"ana","jeton":""})",
        R"({"utilizator":"","jeton":"j"})",
        R"({"utilizator":"ana"})",
        R"({"utilizator":"ana","jeton":5})",
    };
    depozit_.indisponibil = true;
    for (const char* c : cazuri) {
        // scrie overwrites the file on each pass, so every case is read on its own.
        scrie(c);
        EXPECT_FALSE(Sesiune(depozit_, fisier_).citesteSesiunea().gasita) << c;
    }
}

TEST_F(SesiuneSalvata, DosarNescriibilNuPierdeNimicSiNuOpresteProgramul) {
    depozit_.indisponibil = true;
    // A file where the configuration folder should be: no folder can be made, even by root.
    std::ofstream(radacina_ + "/config") << "x";
    // creeazaDosare fails at config/Velmora because config is a file, so saving gives up silently
    // and nothing can be read back.
    Sesiune s(depozit_, fisier_);
    s.salveazaSesiunea("ana", "j");
    EXPECT_FALSE(s.citesteSesiunea().gasita);
    s.uitaSesiuneaSalvata();
}

TEST_F(SesiuneSalvata, FaraCaleFaraFisier) {
    depozit_.indisponibil = true;
    // "" turns the file fallback off, so with the store down nothing is kept.
    Sesiune s(depozit_, "");
    s.salveazaSesiunea("ana", "j");
    EXPECT_FALSE(s.citesteSesiunea().gasita);
}

TEST(FisierSesiune, UrmeazaDosarulDeConfigurare) {
    const char* vechiX = getenv("XDG_CONFIG_HOME");
    const std::string salvatX = vechiX ? vechiX : "";
    // An absolute XDG_CONFIG_HOME is used as given.
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(fisierSesiune(), "/cfg/Velmora/sesiune.json");
    // An empty value is treated as unset and falls back to HOME/.config.
    setenv("XDG_CONFIG_HOME", "", 1);
    const std::string acasa = getenv("HOME");
    EXPECT_EQ(fisierSesiune(), acasa + "/.config/Velmora/sesiune.json");
    // Restores the previous value, or removes the variable, so later tests see the environment
    // unchanged.
    if (vechiX) setenv("XDG_CONFIG_HOME", salvatX.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace velmora
