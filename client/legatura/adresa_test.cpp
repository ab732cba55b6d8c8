/*
 * Checks the address helpers and the proxy choice with table-driven cases. `ProxyDinMediu` clears
 * the six proxy variables before and after each test, so settings made in one test never reach
 * another, and each test then sets exactly the variables it exercises.
 */
#include "client/legatura/adresa.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "client/legatura/proxy.hpp"

namespace velmora {
namespace {

// Every trailing slash goes, any path is kept, and "ws"/"wss" addresses pass through unchanged
// except for the suffix.
TEST(AdresaAgent, RewritesSchemeDropsTrailingSlashesAndKeepsThePath) {
    const struct {
        const char* data;
        const char* asteptat;
    } cazuri[] = {
        {"http://127.0.0.1:7788", "ws://127.0.0.1:7788/agent"},
        {"http://127.0.0.1:7788///", "ws://127.0.0.1:7788/agent"},
        {"https://velmora.ro/", "wss://velmora.ro/agent"},
        {"https://velmora.ro/v1/servicii/", "wss://velmora.ro/v1/servicii/agent"},
        {"ws://gazda:1", "ws://gazda:1/agent"},
        {"wss://gazda", "wss://gazda/agent"},
    };
    for (const auto& c : cazuri) EXPECT_EQ(AdresaAgent(c.data), c.asteptat) << c.data;
}

TEST(CitesteAdresaWs, SplitsHostPortAndTarget) {
    // The host keeps its case in the header, and the default port 443 is left out of it.
    auto a = CitesteAdresaWs("wss://Velmora.ro/v1/agent");
    ASSERT_FALSE(a.eroare) << a.eroare.text();
    EXPECT_TRUE(a.valoare.tls);
    EXPECT_EQ(a.valoare.port, 443);
    EXPECT_EQ(a.valoare.antet, "Velmora.ro");
    EXPECT_EQ(a.valoare.tinta, "/v1/agent");

    // An IPv6 host: brackets off in `gazda`, on in the header, with the non-default port appended.
    a = CitesteAdresaWs("ws://[::1]:8080/agent");
    ASSERT_FALSE(a.eroare) << a.eroare.text();
    EXPECT_EQ(a.valoare.gazda, "::1");
    EXPECT_EQ(a.valoare.port, 8080);
    EXPECT_EQ(a.valoare.antet, "[::1]:8080");
}

// Every refusal, whatever its reason, must carry the common prefix; "/agent" has no scheme at all.
TEST(CitesteAdresaWs, RefusesWhatIsNotAServerAddress) {
    for (const char* gresita :
         {"nu este o adresă/agent", "ftp://gazda/agent", "ws:///agent", "ws://gazda:0/agent",
          "ws://gazda:70000/agent", "ws://gazda:x1/agent", "/agent"}) {
        const auto a = CitesteAdresaWs(gresita);
        EXPECT_TRUE(a.eroare) << gresita;
        EXPECT_NE(a.eroare.text().find("adresă de server nevalidă"), std::string::npos) << gresita;
    }
}

// An entry matches the host itself or any subdomain, with or without a leading dot; a match must
// fall on a label boundary; case and a port are ignored; empty entries are skipped; an empty list
// never matches; an IP address is compared whole.
TEST(FaraProxy, MatchesHostsDomainsAndTheWildcard) {
    const struct {
        const char* lista;
        const char* gazda;
        bool direct;
    } cazuri[] = {
        {"*", "orice.ro", true},
        {"velmora.ro", "velmora.ro", true},
        {"velmora.ro", "api.velmora.ro", true},
        {".velmora.ro", "api.velmora.ro", true},
        {".velmora.ro", "velmora.ro", true},
        {"velmora.ro", "altvelmora.ro", false},
        {"localhost, 127.0.0.1", "127.0.0.1", true},
        {"VELMORA.RO:443", "velmora.ro", true},
        {"a.ro,,b.ro", "b.ro", true},
        {"", "velmora.ro", false},
        {"10.0.0.1", "10.0.0.10", false},
    };
    for (const auto& c : cazuri) {
        EXPECT_EQ(FaraProxy(c.lista, c.gazda), c.direct) << c.lista << " / " << c.gazda;
    }
}

class ProxyDinMediu : public ::testing::Test {
  protected:
    void SetUp() override { curata(); }
    void TearDown() override { curata(); }
    static void curata() {
        for (const char* n :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"}) {
            unsetenv(n);
        }
    }
};

// Plain connections read HTTP_PROXY and TLS ones https_proxy, upper or lower case; a proxy without
// a scheme is accepted, and its percent-encoded credentials become a Basic header.
TEST_F(ProxyDinMediu, ChoosesTheVariableBySchemeAndHonoursNoProxy) {
    setenv("HTTP_PROXY", "http://simplu:3128", 1);
    setenv("https_proxy", "utilizator:par%40la@sigur:8443", 1);
    auto p = ProxyPentru(false, "velmora.ro");
    ASSERT_TRUE(p.valoare);
    EXPECT_EQ(p.valoare->gazda, "simplu");
    EXPECT_EQ(p.valoare->port, 3128);
    EXPECT_EQ(p.valoare->autorizare, "");

    p = ProxyPentru(true, "velmora.ro");
    ASSERT_TRUE(p.valoare);
    EXPECT_EQ(p.valoare->gazda, "sigur");
    EXPECT_EQ(p.valoare->port, 8443);
    // base64 of "utilizator:par@la"
    EXPECT_EQ(p.valoare->autorizare, "Basic dXRpbGl6YXRvcjpwYXJAbGE=");

    // NO_PROXY also bypasses the TLS proxy, but only for matching hosts.
    setenv("NO_PROXY", ".velmora.ro", 1);
    EXPECT_FALSE(ProxyPentru(true, "api.velmora.ro").valoare);
    EXPECT_TRUE(ProxyPentru(true, "altceva.ro").valoare);
}

// An unsupported scheme or an out-of-range port is reported, never silently turned into a direct
// connection; an unset variable simply gives no proxy.
TEST_F(ProxyDinMediu, AnUnusableProxyIsAnErrorNotABypass) {
    setenv("http_proxy", "socks5://gazda:1080", 1);
    EXPECT_TRUE(ProxyPentru(false, "velmora.ro").eroare);
    setenv("http_proxy", "http://gazda:99999", 1);
    EXPECT_TRUE(ProxyPentru(false, "velmora.ro").eroare);
    EXPECT_FALSE(ProxyPentru(true, "velmora.ro").valoare);  // https_proxy is not set
}

}  // namespace
}  // namespace velmora
