// TLS with a test CA made at test time, and a real HTTP proxy (tinyproxy) in between.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/legatura/fixtura_test.hpp"

// Declared for posix_spawnp, so the child process inherits the test's environment.
extern char** environ;

namespace velmora {
namespace {

namespace fs = std::filesystem;

fs::path dosarTemporar(const std::string& nume) {
    // The process id in the name keeps concurrent test processes from sharing a folder.
    const fs::path d = fs::temp_directory_path() / (nume + "-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
}

bool ruleaza(const std::string& comanda) {
    // Output is discarded; only exit status 0 counts as success.
    return std::system((comanda + " >/dev/null 2>&1").c_str()) == 0;
}

// A CA, a server certificate for "localhost" signed by it, and a second CA that signed nothing.
class Certificate {
  public:
    // ok_ chains with &&, so after the first failing command the rest are skipped and Gata reports
    // false.
    Certificate() : d_(dosarTemporar("velmora-tls")) {
        const std::string d = d_.string();
        const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        // Two self-signed CAs: "ca" signs the server certificate, while "alt" signs nothing and
        // serves as a trust store that must be refused.
        for (const char* ca : {"ca", "alt"}) {
            ok_ = ok_ && ruleaza("openssl req -x509 " + ec + " -days 2 -subj /CN=Velmora-test-" +
                                 ca + " -addext basicConstraints=critical,CA:TRUE" +
                                 " -addext keyUsage=critical,keyCertSign,cRLSign -keyout " + d +
                                 "/" + ca + ".key -out " + d + "/" + ca + ".pem");
        }
        // The extension file gives the server certificate the DNS name localhost and marks it as
        // not a CA.
        std::ofstream(d_ / "ext.cnf")
            << "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n";
        // Without -x509 this writes a signing request, which the next command signs with "ca".
        ok_ = ok_ && ruleaza("openssl req " + ec + " -subj /CN=localhost -keyout " + d +
                             "/server.key -out " + d + "/server.csr");
        ok_ = ok_ && ruleaza("openssl x509 -req -days 2 -in " + d + "/server.csr -CA " + d +
                             "/ca.pem -CAkey " + d + "/ca.key -CAcreateserial -extfile " + d +
                             "/ext.cnf -out " + d + "/server.pem");
    }
    ~Certificate() { fs::remove_all(d_); }
    bool Gata() const { return ok_; }
    std::string Cale(const char* nume) const { return (d_ / nume).string(); }

  private:
    fs::path d_;
    bool ok_ = true;
};

// tinyproxy on a free port, logging every CONNECT.
class Tinyproxy {
  public:
    // PortInchis supplies a port the system has just freed, which the proxy then binds.
    Tinyproxy() : d_(dosarTemporar("velmora-tinyproxy")), port_(PortInchis()) {
        std::ofstream(d_ / "tinyproxy.conf")
            << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 50\n"
            << "Allow 127.0.0.1\nLogLevel Connect\nLogFile \"" << (d_ / "tinyproxy.log").string()
            << "\"\n";
        const std::string conf = (d_ / "tinyproxy.conf").string();
        char* argv[] = {const_cast<char*>("tinyproxy"), const_cast<char*>("-d"),
                        const_cast<char*>("-c"), const_cast<char*>(conf.c_str()), nullptr};
        // -d keeps the proxy in the foreground, so pid_ is the process that the destructor stops
        // and waits for.
        if (posix_spawnp(&pid_, "tinyproxy", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
        // Polls up to 100 times at 20ms, about two seconds, until a TCP connect to the port
        // succeeds.
        for (int i = 0; i < 100 && pid_ > 0 && !asculta(); ++i) std::this_thread::sleep_for(20ms);
    }
    ~Tinyproxy() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        fs::remove_all(d_);
    }
    bool Gata() { return pid_ > 0 && asculta(); }
    std::string Adresa() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string Jurnal() const {
        std::ifstream f(d_ / "tinyproxy.log");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

  private:
    bool asculta() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port_);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        return ok;
    }
    fs::path d_;
    uint16_t port_;
    pid_t pid_ = -1;
};

class LegaturaTls : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clears the proxy variables, so that any left in the environment cannot route these
        // connections through a proxy.
        CurataProxy();
        ASSERT_TRUE(cert_.Gata()) << "openssl could not make the test certificates";
        OptiuniServiciu o;
        o.certificat = cert_.Cale("server.pem");
        o.cheie = cert_.Cale("server.key");
        server_ = std::make_unique<Serviciu>(o);
        // Porneste gives an error that tests false on success.
        ASSERT_FALSE(server_->Porneste());
        gazda_.gataReatasarea();
    }
    void TearDown() override {
        // The link is destroyed first, before the environment is reset and before server_, which
        // outlives it by declaration order.
        leg_.reset();
        unsetenv("SSL_CERT_FILE");
        CurataProxy();
    }
    void porneste(const std::string& adresa) {
        leg_ = std::make_unique<Legatura>(std::vector<std::string>{adresa}, gazda_, TimpiScurti());
        leg_->Porneste();
    }
    // "localhost" is the DNS name the server certificate carries.
    std::string localhost() const { return "https://localhost:" + std::to_string(server_->Port()); }

    Certificate cert_;
    std::unique_ptr<Serviciu> server_;
    GazdaDeTest gazda_;
    std::unique_ptr<Legatura> leg_;
};

TEST_F(LegaturaTls, HttpsBecomesWssVerifiedAgainstTheTrustStoreNamedInTheEnvironment) {
    // SSL_CERT_FILE makes the test CA the trust store, so the https address, used as wss,
    // verifies.
    setenv("SSL_CERT_FILE", cert_.Cale("ca.pem").c_str(), 1);
    porneste(localhost());
    ASSERT_TRUE(gazda_.AsteaptaEvenimente("velmora:legatura", 1, 5s, kConectat));
    EXPECT_EQ(leg_->Cheama("Poarta").valoare, R"({"are_conturi":false})");
}

TEST_F(LegaturaTls, AnUntrustedCertificateOrAnotherHostNameIsRefused) {
    // The "alt" CA did not sign the server certificate, so verification fails and the event
    // mentions TLS.
    setenv("SSL_CERT_FILE", cert_.Cale("alt.pem").c_str(), 1);
    porneste(localhost());
    ASSERT_TRUE(gazda_.AsteaptaEvenimente("velmora:legatura", 1, 5s, "TLS"));
    EXPECT_FALSE(leg_->Conectat());
    leg_.reset();

    // Trusted CA, but the certificate names "localhost", not the IP address.
    setenv("SSL_CERT_FILE", cert_.Cale("ca.pem").c_str(), 1);
    // The CA is trusted, but the address is an IP that the certificate does not name.
    porneste("https://127.0.0.1:" + std::to_string(server_->Port()));
    ASSERT_TRUE(gazda_.AsteaptaEvenimente("velmora:legatura", 2, 5s, "TLS"));
    EXPECT_TRUE(gazda_.Evenimente("velmora:legatura").size() >= 2);
    for (const auto& e : gazda_.Evenimente("velmora:legatura")) {
        EXPECT_EQ(e.json.find(kConectat), std::string::npos) << e.json;
    }
    // No refused handshake was counted as a server connection.
    EXPECT_EQ(server_->Conectari(), 0u);
}

TEST_F(LegaturaTls, WssGoesThroughTheHttpsProxyTunnel) {
    Tinyproxy proxy;
    ASSERT_TRUE(proxy.Gata());
    setenv("SSL_CERT_FILE", cert_.Cale("ca.pem").c_str(), 1);
    setenv("https_proxy", proxy.Adresa().c_str(), 1);
    // Points http_proxy at a dead port; the wss connection must not use it, or opening would fail.
    setenv("http_proxy", "http://127.0.0.1:1", 1);  // not for wss
    porneste(localhost());
    ASSERT_TRUE(gazda_.AsteaptaEvenimente("velmora:legatura", 1, 5s, kConectat));
    // The proxy's log shows a tunnel to the server's host name and port.
    EXPECT_NE(proxy.Jurnal().find("CONNECT localhost:" + std::to_string(server_->Port())),
              std::string::npos)
        << proxy.Jurnal();
}

TEST_F(LegaturaPeServer, WsGoesThroughTheHttpProxyUnlessNoProxyNamesTheHost) {
    Tinyproxy proxy;
    ASSERT_TRUE(proxy.Gata());
    // Only the upper-case name is set, and variabila falls back to it when the lower-case one is
    // unset.
    setenv("HTTP_PROXY", proxy.Adresa().c_str(), 1);
    pornesteConectat();
    EXPECT_EQ(leg_->Cheama("Ecou", "5").valoare, "5");
    // Even plain ws goes through a CONNECT tunnel.
    const std::string tunel = "CONNECT 127.0.0.1:" + std::to_string(server_.Port());
    const std::string jurnal = proxy.Jurnal();
    EXPECT_NE(jurnal.find(tunel), std::string::npos) << jurnal;
    leg_.reset();

    setenv("NO_PROXY", "localhost,127.0.0.1", 1);
    porneste({server_.Adresa()});
    ASSERT_TRUE(conectari(2));
    // An unchanged log shows that the second connection went direct.
    EXPECT_EQ(proxy.Jurnal(), jurnal);
    CurataProxy();
}

TEST_F(LegaturaPeServer, AProxyThatRefusesTheTunnelFailsTheOpening) {
    Tinyproxy proxy;
    ASSERT_TRUE(proxy.Gata());
    setenv("http_proxy", proxy.Adresa().c_str(), 1);
    // Nothing listens on the target port, so the proxy cannot open the tunnel and the link reports
    // the refusal.
    porneste({"http://127.0.0.1:" + std::to_string(PortInchis())});
    ASSERT_TRUE(gazda_.AsteaptaEvenimente("velmora:legatura", 1, 5s, "proxy-ul a refuzat tunelul"));
    CurataProxy();
}

}  // namespace
}  // namespace velmora
