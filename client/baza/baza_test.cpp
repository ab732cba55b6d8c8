/*
 * Checks tilde expansion, lexical path cleaning and the output cut with gtest; the CuAcasa fixture
 * points HOME at a fixed folder for each test and sets the old value back afterward, so expected
 * paths do not depend on the machine.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "client/baza/extinde.hpp"
#include "client/baza/limita_iesire.hpp"

namespace velmora {
namespace {

class CuAcasa : public ::testing::Test {
protected:
    void SetUp() override {
        const char* h = getenv("HOME");
        // An unset HOME is remembered as empty text, so TearDown leaves it set but empty rather
        // than unset.
        vechi_ = h ? h : "";
        setenv("HOME", "/home/ana", 1);
    }
    void TearDown() override { setenv("HOME", vechi_.c_str(), 1); }
    std::string vechi_;
};

TEST_F(CuAcasa, TildaDevineDosarulAcasa) {
    const struct {
        const char* in;
        const char* out;
    } cazuri[] = {
        {"~", "/home/ana"},
        {"~/", "/home/ana"},
        {"~/doc/a.txt", "/home/ana/doc/a.txt"},
        {"~doc", "/home/ana/doc"},
        {"~//x/./y/../z/", "/home/ana/x/z"},
        {"~/../../etc", "/etc"},
        {"/abs/~", "/abs/~"},
        {"rel/x", "rel/x"},
        {"", ""},
    };
    for (const auto& c : cazuri) EXPECT_EQ(extinde(c.in), c.out) << c.in;
}

TEST(Extinde, FaraAcasaPorneșteDeLaRadacina) {
    const char* h = getenv("HOME");
    const std::string vechi = h ? h : "";
    setenv("HOME", "", 1);
    // getpwuid still knows root's home here, so only check that the path stays absolute.
    EXPECT_EQ(extinde("~/a/b").front(), '/');
    setenv("HOME", vechi.c_str(), 1);
}

TEST(CurataCale, CazuriLexicale) {
    EXPECT_EQ(curataCale("/a//b/./c/.."), "/a/b");
    EXPECT_EQ(curataCale("/../a"), "/a");
    // A relative path keeps a ".." that has no component left to remove.
    EXPECT_EQ(curataCale("a/../../b"), "../b");
    EXPECT_EQ(curataCale(""), ".");
}

TEST(LimitaIesire, TaieDupaPatruzeciDeMiiDeOcteti) {
    EXPECT_EQ(limitaIesire(std::string(40000, 'a')), std::string(40000, 'a'));
    const std::string taiat = limitaIesire(std::string(40001, 'a'));
    EXPECT_EQ(taiat, std::string(40000, 'a') + "\n…(tăiat)");
    // The marker adds 12 bytes: the newline is 1, the ellipsis 3 in UTF-8 and "(tăiat)" 8, since ă
    // takes 2.
    EXPECT_EQ(taiat.size(), 40000u + 12u);
}

}  // namespace
}  // namespace velmora
