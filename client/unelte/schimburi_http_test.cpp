/*
 * Tests the upload and the image fetch against the in-process service, against PeerFix for answers
 * that service never gives, and against a proxy child for the upload's proxy path. PeerFix counts
 * the connections it accepts. A count of 0 proves a refusal came before any request. Each peer and
 * the proxy take a free loopback port, so tests can run side by side.
 */
#include "client/unelte/schimburi_http.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json/parse.hpp>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/unelte/dosar_temporar_test.hpp"
#include "comun/plic.hpp"
#include "server/serviciu.hpp"

// The environment handed to the spawned proxy.
extern char** environ;

namespace velmora {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using test::DosarTemporar;

// A peer for the answers the stand-in service never gives (error pages, other content
// types, oversized bodies). It counts the requests it receives.
class PeerFix {
  public:
    // Binding to port 0 lets the system pick a free port, which adresa reports; the serving thread
    // starts only after every member is built.
    explicit PeerFix(std::string raspuns)
        : raspuns_(std::move(raspuns)),
          acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        fir_ = std::thread([this] { serveste(); });
    }
    // The flag must be set before the wake-up connect: that connect unblocks accept, and the loop
    // then sees the flag and returns without counting it.
    ~PeerFix() {
        oprit_ = true;
        boost::system::error_code ec;
        tcp::socket s(io_);
        s.connect(acceptor_.local_endpoint(), ec);
        fir_.join();
    }
    std::string adresa() const {
        return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
    }
    int cereri() const { return cereri_; }

  private:
    // Each accepted connection counts as one request. Only the header is read, and any body is
    // ignored. The same fixed answer goes out every time before both directions are shut.
    void serveste() {
        for (;;) {
            tcp::socket s(io_);
            boost::system::error_code ec;
            acceptor_.accept(s, ec);
            if (oprit_) return;
            if (ec) continue;
            ++cereri_;
            std::string cerere;
            asio::read_until(s, asio::dynamic_buffer(cerere), "\r\n\r\n", ec);
            asio::write(s, asio::buffer(raspuns_), ec);
            s.shutdown(tcp::socket::shutdown_both, ec);
        }
    }

    std::string raspuns_;
    // Declared before acceptor_, which is built on it.
    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::atomic<bool> oprit_{false};
    std::atomic<int> cereri_{0};
    std::thread fir_;
};

// tinyproxy on a free port; its log shows the requests it carried.
class Tinyproxy {
  public:
    // The port is found by binding and then releasing a socket, so the proxy can take it.
    // Readiness is polled up to 200 times 20 ms, about 4 s.
    Tinyproxy() {
        {
            asio::io_context io;
            tcp::acceptor a(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
            port_ = a.local_endpoint().port();
        }
        std::ofstream(d_ / "tinyproxy.conf")
            << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 10\n"
            << "Allow 127.0.0.1\nLogLevel Connect\nLogFile \"" << (d_ / "tinyproxy.log") << "\"\n";
        const std::string conf = d_ / "tinyproxy.conf";
        char* argv[] = {const_cast<char*>("tinyproxy"), const_cast<char*>("-d"),
                        const_cast<char*>("-c"), const_cast<char*>(conf.c_str()), nullptr};
        // A failed spawn leaves pid_ at -1, and gata then reports false.
        if (posix_spawnp(&pid_, "tinyproxy", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
        for (int i = 0; i < 200 && pid_ > 0 && !asculta(); ++i) usleep(20000);
    }
    // SIGTERM, then reap, so no child outlives the test.
    ~Tinyproxy() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // True only when the child started and its port accepts a connection.
    bool gata() const { return pid_ > 0 && asculta(); }
    std::string adresa() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string jurnal() const {
        std::ifstream f(d_ / "tinyproxy.log");
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

  private:
    // Ready means a plain TCP connect to the port succeeds.
    bool asculta() const {
        asio::io_context io;
        tcp::socket s(io);
        boost::system::error_code ec;
        s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ec);
        return !ec;
    }
    DosarTemporar d_;
    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

// Content-Length and "Connection: close" let the client read the body exactly and end the
// connection.
std::string raspunsHttp(const std::string& status, const std::string& tip,
                        const std::string& corp) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + tip +
           "\r\nContent-Length: " + std::to_string(corp.size()) + "\r\nConnection: close\r\n\r\n" +
           corp;
}

// Signs up on the stand-in over its WebSocket and returns the session token.
std::string jetonNou(const Serviciu& s, const std::string& utilizator) {
    // Sends one "apel" envelope with ID "1" and skips other messages until the answer with that ID
    // arrives. A reported error gives "", otherwise the "jeton" field of its data.
    asio::io_context io;
    boost::beast::websocket::stream<tcp::socket> ws(io);
    ws.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), s.Port()));
    ws.handshake("127.0.0.1", "/agent");
    const std::string arg = R"({"Utilizator":")" + utilizator + R"(","Parola":"parola-de-test"})";
    ws.write(asio::buffer(ScriePlic(Plic{"apel", "1", ScrieApel(Apel{"Inregistreaza", arg}), ""})));
    for (;;) {
        boost::beast::flat_buffer b;
        ws.read(b);
        auto p = CitestePlic(boost::beast::buffers_to_string(b.data()));
        if (!p || p.valoare.Fel != "raspuns" || p.valoare.ID != "1") continue;
        if (!p.valoare.Er.empty()) return {};
        return std::string(boost::json::parse(p.valoare.Date).at("jeton").as_string());
    }
}

// Binary read, so the uploaded bytes compare exactly.
std::string citeste(const std::string& cale) {
    std::ifstream f(cale, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class Incarcare : public ::testing::Test {
  protected:
    // Porneste returns false on success; each test gets a fresh service and a new sign-up.
    void SetUp() override {
        ASSERT_FALSE(serviciu.Porneste());
        jeton = jetonNou(serviciu, "ana");
        ASSERT_FALSE(jeton.empty());
    }
    Serviciu serviciu;
    std::string jeton;
    DosarTemporar d;
};

TEST_F(Incarcare, TheFileReachesTheServiceWithItsNameEscaped) {
    // Over 1 MiB so the body goes out in many chunks; the varied byte pattern makes a lost or
    // shifted chunk change the stored file.
    std::string continut(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < continut.size(); ++i) continut[i] = static_cast<char>(i * 131 % 251);
    // The space, "&", "+" and "%" in the name test the query escaping through to the stored file
    // name.
    const std::string local = d.fisier("raport final & anexa+1%.bin", continut);
    // Bases with one or three trailing slashes must reach the same endpoint.
    for (const std::string baza :
         {serviciu.Adresa(), serviciu.Adresa() + "/", serviciu.Adresa() + "///"}) {
        const std::string r = TrimiteFisierLa(local, baza, jeton);
        ASSERT_EQ(r.rfind(serviciu.DosarIncarcari(), 0), 0u) << r;
        EXPECT_EQ(std::filesystem::path(r).filename(), "raport final & anexa+1%.bin");
        EXPECT_EQ(citeste(r), continut);
    }
}

// HOME points at the temp folder so "~/gol.txt" expands to it; an empty body still yields a stored
// file.
TEST_F(Incarcare, AnEmptyFileAndAHomePathAreSent) {
    test::VariabilaMediu acasa("HOME", d.cale());
    d.fisier("gol.txt", "");
    const std::string r = TrimiteFisierLa("~/gol.txt", serviciu.Adresa(), jeton);
    ASSERT_EQ(r.rfind(serviciu.DosarIncarcari(), 0), 0u) << r;
    EXPECT_EQ(citeste(r), "");
}

TEST_F(Incarcare, RefusalsBeforeAnyRequest) {
    const std::string dosar = d.dosar("un dosar");
    const std::string mare = d / "mare.bin";
    {
        const int fd = open(mare.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // One byte over the limit, sparse so the test takes no disk space.
        ASSERT_EQ(ftruncate(fd, 1073741825), 0);  // sparse: no disk used
        close(fd);
    }
    PeerFix peer(raspunsHttp("200 OK", "application/json", R"({"cale":"/nu/trebuia"})"));
    const std::string fisier = d.fisier("mic.txt", "x");
    struct Caz {
        std::string cale, jeton, asteptat;
    } cazuri[] = {
        {dosar, jeton, "eroare: " + dosar + " e un folder, nu un fișier"},
        {mare, jeton, "eroare: fișierul are 1.0 GiB, prea mult de trimis (limita 1 GiB)"},
        {d / "lipsa", jeton, "eroare: stat " + (d / "lipsa") + ": No such file or directory"},
        {fisier, "", "eroare: nu sunt conectat la un cont"},
    };
    for (const Caz& c : cazuri)
        EXPECT_EQ(TrimiteFisierLa(c.cale, peer.adresa(), c.jeton), c.asteptat);
    // No refusal may reach the network.
    EXPECT_EQ(peer.cereri(), 0);
}

TEST_F(Incarcare, ServerAnswersBecomeTexts) {
    const std::string fisier = d.fisier("mic.txt", "continut");
    const std::string pagina = "  \n<html>" + std::string(2000, 'x') + "</html>";
    struct Caz {
        std::string raspuns, asteptat;
    } cazuri[] = {
        {raspunsHttp("413 Payload Too Large", "text/html", pagina),
         "eroare: serverul a răspuns 413: " + pagina.substr(3, 497)},
        {raspunsHttp("500 Internal Server Error", "text/plain", " oops \n"),
         "eroare: serverul a răspuns 500: oops"},
        {raspunsHttp("200 OK", "text/html", "<html>nu e json</html>"),
         "eroare: serverul nu mi-a spus unde a pus fișierul"},
        {raspunsHttp("200 OK", "application/json", R"({"cale":""})"),
         "eroare: serverul nu mi-a spus unde a pus fișierul"},
        {raspunsHttp("200 OK", "application/json", R"({"Cale":"/srv/x.txt","alta":1})"),
         "/srv/x.txt"},
    };
    for (const Caz& c : cazuri) {
        PeerFix peer(c.raspuns);
        EXPECT_EQ(TrimiteFisierLa(fisier, peer.adresa(), jeton), c.asteptat);
    }
    // The real service refuses an unknown token with 401 and its own text.
    EXPECT_EQ(TrimiteFisierLa(fisier, serviciu.Adresa(), "jeton-strain"),
              "eroare: serverul a răspuns 401: jeton nevalid");
}

TEST_F(Incarcare, UnreachableOrMalformedBaseAddresses) {
    const std::string fisier = d.fisier("mic.txt", "continut");
    const auto incepe = [](const std::string& r, const std::string& prefix) {
        return r.rfind(prefix, 0) == 0 && r.size() > prefix.size();
    };
    // A port freed right after binding, so a connect to it is refused.
    uint16_t liber;
    {
        asio::io_context io;
        tcp::acceptor a(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        liber = a.local_endpoint().port();
    }
    EXPECT_PRED2(incepe,
                 TrimiteFisierLa(fisier, "http://127.0.0.1:" + std::to_string(liber), jeton),
                 "eroare: nu am putut trimite fișierul: ");
    // An empty base skips the URL check and fails only when sent.
    EXPECT_PRED2(incepe, TrimiteFisierLa(fisier, "", jeton),
                 "eroare: nu am putut trimite fișierul: ");
    // A base that does not parse is reported before sending, with the base in the text.
    EXPECT_PRED2(incepe, TrimiteFisierLa(fisier, "http://[::1", jeton), "eroare: http://[::1: ");
}

// The no-proxy variables are emptied so the loopback request uses http_proxy; the proxy log must
// show the upload path.
TEST_F(Incarcare, GoesThroughTheProxyOfTheEnvironment) {
    Tinyproxy proxy;
    ASSERT_TRUE(proxy.gata());
    test::VariabilaMediu p("http_proxy", proxy.adresa());
    test::VariabilaMediu f1("no_proxy", "");
    test::VariabilaMediu f2("NO_PROXY", "");
    const std::string local = d.fisier("prin proxy.txt", "continut");
    const std::string r = TrimiteFisierLa(local, serviciu.Adresa(), jeton);
    ASSERT_EQ(r.rfind(serviciu.DosarIncarcari(), 0), 0u) << r;
    EXPECT_EQ(citeste(r), "continut");
    EXPECT_NE(proxy.jurnal().find("/incarca?jeton="), std::string::npos) << proxy.jurnal();
}

class Imagine : public ::testing::Test {
  protected:
    // Porneste returns false on success.
    void SetUp() override { ASSERT_FALSE(serviciu.Porneste()); }
    Serviciu serviciu;
};

TEST_F(Imagine, AnImageOfAnAcceptedAddressComesBackAsADataUrl) {
    serviciu.AdaugaImagine("poza.png", std::string("\x89PNG\r\n\x1a\n\x00\x01\xff", 11));
    serviciu.AdaugaImagine("doi.png", "ab");
    const std::string a = serviciu.Adresa();
    // The expected text is the data URL of the 11 bytes stored above.
    EXPECT_EQ(ImagineDeLa(a + "/captura/poza.png", {a}), "data:image/png;base64,iVBORw0KGgoAAf8=");
    // Accepted through the start-up list when the active address is another one.
    EXPECT_EQ(ImagineDeLa("  " + a + "/captura/doi.png\n", {"", "http://alt.example:1", a + "/"}),
              "data:image/png;base64,YWI=");
    // A missing image gives a non-200 status, hence "".
    EXPECT_EQ(ImagineDeLa(a + "/captura/lipsa.png", {a}), "");
}

// Each URL differs from the accepted one in scheme, host, port or path; ".." checks cover plain,
// percent-encoded and mixed-case forms. Neither peer may see a connection.
TEST(ImagineRefuzuri, EveryRefusalComesBeforeAnyRequest) {
    PeerFix peer(raspunsHttp("200 OK", "image/png", "poza"));
    PeerFix altPort(raspunsHttp("200 OK", "image/png", "poza"));
    const std::string a = peer.adresa();
    const std::string port = a.substr(a.rfind(':') + 1);
    for (const std::string url : {
             "http://localhost:" + port + "/captura/x.png",   // another host, same machine
             altPort.adresa() + "/captura/x.png",             // another port
             "https://127.0.0.1:" + port + "/captura/x.png",  // another scheme
             "ftp://127.0.0.1:" + port + "/captura/x.png",
             a + "/alta/x.png",
             a + "/captura",
             a + "/Captura/x.png",
             a + "/captura/../secret",
             a + "/captura/a/../x.png",
             a + "/captura/%2e%2e/secret",
             a + "/captura/%2E%2E%2fsecret",
             a + "/x/../captura/x.png",
             std::string("nu e un url"),
             std::string(""),
         }) {
        EXPECT_EQ(ImagineDeLa(url, {a}), "") << url;
    }
    // An empty or unusable accepted list refuses everything.
    EXPECT_EQ(ImagineDeLa(a + "/captura/x.png", {}), "");
    EXPECT_EQ(ImagineDeLa(a + "/captura/x.png", {"", "nu e adresa"}), "");
    EXPECT_EQ(peer.cereri(), 0);
    EXPECT_EQ(altPort.cereri(), 0);
    // The same request from an accepted address does reach the peer.
    EXPECT_EQ(ImagineDeLa(a + "/captura/x.png", {a}), "data:image/png;base64,cG96YQ==");
    // An upper-case scheme is lowercased by origine, so it still matches the accepted address.
    EXPECT_EQ(ImagineDeLa("HTTP://127.0.0.1:" + port + "/captura/x.png", {a}),
              "data:image/png;base64,cG96YQ==");
    // Only the two accepted requests reached the peer.
    EXPECT_EQ(peer.cereri(), 2);
}

// Refused: a non-image type, "Image/" in upper case, and a 404. An image type with parameters is
// kept whole in the data URL.
TEST(ImagineRaspunsuri, ContentTypeStatusAndSizeCap) {
    struct Caz {
        std::string raspuns, asteptat;
    } cazuri[] = {
        {raspunsHttp("200 OK", "text/html", "<html>"), ""},
        {raspunsHttp("200 OK", "Image/png", "abc"), ""},
        {raspunsHttp("404 Not Found", "image/png", "abc"), ""},
        {raspunsHttp("200 OK", "image/svg+xml; charset=utf-8", "<svg/>"),
         "data:image/svg+xml; charset=utf-8;base64,PHN2Zy8+"},
    };
    for (const Caz& c : cazuri) {
        PeerFix peer(c.raspuns);
        EXPECT_EQ(ImagineDeLa(peer.adresa() + "/captura/x", {peer.adresa()}), c.asteptat)
            << c.raspuns;
    }
    // Past 32 MiB the body is cut without notice.
    PeerFix mare(raspunsHttp("200 OK", "image/jpeg", std::string(33554432 + 300000, 'z')));
    const std::string r = ImagineDeLa(mare.adresa() + "/captura/mare.jpg", {mare.adresa()});
    const std::string prefix = "data:image/jpeg;base64,";
    ASSERT_EQ(r.rfind(prefix, 0), 0u);
    // The image was cut to exactly 33554432 bytes, whose base64 length is (n+2)/3*4.
    EXPECT_EQ(r.size() - prefix.size(), (33554432 + 2) / 3 * 4);
}

TEST(EscapeazaInterogare, QueryComponents) {
    // Unreserved bytes stay, the space becomes "+", and "&", "+", "/", "%" and each byte of the
    // two-byte letter become "%XX".
    EXPECT_EQ(EscapeazaInterogare("aZ09-_.~ &+/%ă"), "aZ09-_.~+%26%2B%2F%25%C4%83");
}

}  // namespace
}  // namespace velmora
