/*
 * Table-driven tests of CitesteConfigurarea and imparteAdresele. They check that the option wins
 * over the environment and the environment wins over the built-in list, unless it is empty. They
 * also check the "-server", "--server" and "=" forms and the splitting of comma lists. The last
 * table checks help and error statuses, which always carry the usage text.
 */
#include "client/aplicatie/configurare.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Lista = std::vector<std::string>;

TEST(Configurare, FormeleOptiunii) {
    const struct {
        Lista argumente;
        const char* mediu;
        Lista adrese;
    } cazuri[] = {
        {{}, nullptr, imparteAdresele(AdreseImplicite())},
        {{}, "", imparteAdresele(AdreseImplicite())},
        {{}, "http://e:1", {"http://e:1"}},
        {{"-server", "http://a:1"}, "http://e:1", {"http://a:1"}},
        {{"-server=http://a:1"}, nullptr, {"http://a:1"}},
        {{"--server", "http://a:1"}, nullptr, {"http://a:1"}},
        {{"--server=http://a:1,http://b:2"}, nullptr, {"http://a:1", "http://b:2"}},
        {{"-server", " a , ,b,"}, nullptr, {"a", "b"}},
        {{"-server", ","}, nullptr, {}},
        {{"-server="}, nullptr, {}},
    };
    for (const auto& c : cazuri) {
        const Configurare r = CitesteConfigurarea(c.argumente, c.mediu);
        EXPECT_EQ(r.iesire, -1);
        EXPECT_EQ(r.adrese, c.adrese);
    }
}

// Checks the shape of the default list, three entries with fixed schemes, without fixing every
// host name.
TEST(Configurare, AdreseleImpliciteAuFormaCeruta) {
    const Lista a = imparteAdresele(AdreseImplicite());
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], "http://127.0.0.1:7788");
    EXPECT_EQ(a[1].rfind("http://", 0), 0u);
    EXPECT_NE(a[1].find(":7788"), std::string::npos);
    EXPECT_EQ(a[2].rfind("https://", 0), 0u);
}

TEST(Configurare, AjutorSiErori) {
    const struct {
        Lista argumente;
        int iesire;
    } cazuri[] = {
        {{"-h"}, 0}, {{"--help"}, 0}, {{"-help"}, 0}, {{"-nope"}, 2},
        {{"-server"}, 2}, {{"oarecare"}, 2}, {{"-server", "a", "-x"}, 2},
    };
    // Every case, help included, must produce the usage text.
    for (const auto& c : cazuri) {
        const Configurare r = CitesteConfigurarea(c.argumente, nullptr);
        EXPECT_EQ(r.iesire, c.iesire) << c.argumente[0];
        EXPECT_NE(r.mesaj.find("adresele serverului Velmora, separate prin virgulă"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace velmora
