// The stand-in service through the client's own link, and its HTTP endpoints over raw sockets.
#include "server/serviciu.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/legatura/gazda_de_test.hpp"
#include "client/legatura/legatura.hpp"
#include "client/legatura/test_ajutor.hpp"

namespace velmora {
namespace {

namespace json = boost::json;

// Throws on malformed text rather than returning an error, so a non-JSON answer fails the test at
// once instead of comparing as an empty value.
json::value parse(const std::string& s) {
    return json::parse(s);
}

// One whole HTTP exchange on a fresh connection; the raw answer.
std::string http(uint16_t port, const std::string& cerere) {
    // Talks to the service over plain TCP on loopback, bypassing the client link, so a test can
    // send requests the link never makes. A failed connect returns "", which every following
    // `rfind(..., 0) == 0` check rejects.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return {};
    (void)!::write(fd, cerere.data(), cerere.size());
    std::string r;
    char b[4096];
    ssize_t n;
    while ((n = ::read(fd, b, sizeof b)) > 0) r.append(b, static_cast<size_t>(n));
    ::close(fd);
    return r;
}

// Each test starts with a running service on a free port and a link that is connected but not
// signed in.
class ServiciuPrinLegatura : public ::testing::Test {
  protected:
    void SetUp() override {
        CurataProxy();
        // `Porneste` returns an error that is false on success. It must run before `Adresa()` is
        // read, since the port is only known once the service is bound.
        ASSERT_FALSE(server_.Porneste());
        gazda_.gataReatasarea();
        leg_ = std::make_unique<Legatura>(std::vector<std::string>{server_.Adresa()}, gazda_,
                                          TimpiScurti());
        leg_->Porneste();
        // Waiting for the link's own "conectat":true event keeps the first call from racing the
        // first connection.
        ASSERT_TRUE(gazda_.AsteaptaEvenimente("velmora:legatura", 1, 5s, "\"conectat\":true"));
    }
    // A failed call records a non-fatal failure but still returns. An empty answer becomes a JSON
    // null, which is what "Trimite" gives back.
    json::value cheama(const std::string& metoda, const json::object& arg = {}) {
        const auto r = leg_->Cheama(metoda, json::serialize(arg));
        EXPECT_FALSE(r.eroare) << metoda << ": " << r.eroare.text();
        return r.valoare.empty() ? json::value() : parse(r.valoare);
    }
    std::string eroare(const std::string& metoda, const json::object& arg = {}) {
        return leg_->Cheama(metoda, json::serialize(arg)).eroare.text();
    }
    // Registration also signs in this connection: the tests call "Profil" right after it without
    // an "Autentifica".
    std::string inregistreaza(const std::string& utilizator = "ana") {
        const auto r = cheama("Inregistreaza", {{"Nume", "Ana Pop"},
                                                {"Utilizator", utilizator},
                                                {"Parola", "parola-buna"},
                                                {"CineSunt", "contabilă"}});
        return std::string(r.at("jeton").as_string());
    }

    // Members are destroyed in reverse order: the link first, then the host it refers to, then the
    // service. Both the link and the host are therefore gone before the service stops.
    Serviciu server_;
    GazdaDeTest gazda_;
    std::unique_ptr<Legatura> leg_;
};

TEST_F(ServiciuPrinLegatura, AccountsRegisterSignInChangePasswordAndSignOut) {
    // Before any registration the gate reports no accounts, and "Profil" is refused because nobody
    // is signed in.
    EXPECT_EQ(cheama("Poarta"), parse(R"({"are_conturi":false})"));
    EXPECT_NE(eroare("Profil").find("trebuie să te conectezi"), std::string::npos);
    const std::string jeton = inregistreaza();
    EXPECT_EQ(cheama("Poarta"), parse(R"({"are_conturi":true})"));
    // The second registration reuses "ana", so it is refused by name even though it carries no
    // "Nume".
    EXPECT_EQ(eroare("Inregistreaza", {{"Utilizator", "ana"}, {"Parola", "alta-parola"}}),
              "utilizatorul ana există deja");

    const auto profil = cheama("Profil");
    EXPECT_EQ(profil.at("gata"), true);
    EXPECT_EQ(profil.at("nume"), "Ana Pop");
    EXPECT_EQ(profil.at("cine_sunt"), "contabilă");
    const auto salvat = cheama("SalveazaProfil", {{"Nume", "Ana P."}, {"Reguli", "scurt"}});
    EXPECT_EQ(salvat.at("nume"), "Ana P.");
    EXPECT_EQ(cheama("Profil").at("reguli"), "scurt");

    // A wrong password is refused without signing out the current connection, as the
    // "SchimbaParola" calls that follow show.
    EXPECT_EQ(eroare("Autentifica", {{"Utilizator", "ana"}, {"Parola", "greșită"}}),
              "utilizator sau parolă greșită");
    EXPECT_EQ(eroare("SchimbaParola", {{"Veche", "greșită"}, {"Noua", "noua-parola"}}),
              "parola veche este greșită");
    cheama("SchimbaParola", {{"Veche", "parola-buna"}, {"Noua", "noua-parola"}});
    // After the change, the old password no longer signs in, and the new one yields a token
    // different from the one issued at registration.
    EXPECT_TRUE(eroare("Autentifica", {{"Utilizator", "ana"}, {"Parola", "parola-buna"}}) != "");
    const auto a = cheama("Autentifica", {{"Utilizator", "ana"}, {"Parola", "noua-parola"}});
    EXPECT_EQ(a.at("utilizator"), "ana");
    EXPECT_NE(a.at("jeton").as_string(), jeton);

    // Signing out forgets this connection's token; the first one is still valid.
    cheama("Deconecteaza");
    EXPECT_NE(eroare("Profil").find("trebuie să te conectezi"), std::string::npos);
    // The token from "Autentifica" is forgotten after "Deconecteaza", while the registration token
    // still re-attaches. Sessions are kept per token, not per user.
    EXPECT_NE(eroare("Reataseaza", {{"Jeton", a.at("jeton")}}).find("trebuie să te conectezi"),
              std::string::npos);
    cheama("Reataseaza", {{"Jeton", jeton}});
    // The name saved earlier in this test shows that re-attaching restores the same account.
    EXPECT_EQ(cheama("Profil").at("nume"), "Ana P.");
}

TEST_F(ServiciuPrinLegatura, ArgumentsOfTheWrongTypeAreRefusedWithAReadableText) {
    // A number where text is expected, then a top-level array instead of an object, then a
    // non-text setting: each is refused with its own message.
    EXPECT_NE(eroare("Autentifica", {{"Utilizator", 5}}).find("argument greșit"),
              std::string::npos);
    EXPECT_EQ(leg_->Cheama("Autentifica", "[]").eroare.text(),
              "argumentul trebuie să fie un obiect JSON");
    EXPECT_EQ(eroare("SalveazaSetari", {{"server", 1}}), "setarea server nu este text");
}

TEST_F(ServiciuPrinLegatura, StateAndSettings) {
    const auto stare = cheama("StareaCurenta");
    EXPECT_EQ(stare.at("stare"), "conectat");
    // The reported server is the address the link connected to. There are zero fragments because
    // no source has been added yet.
    EXPECT_EQ(stare.at("server").as_string(), server_.Adresa());
    EXPECT_EQ(stare.at("fragmente"), 0);
    EXPECT_EQ(stare.at("in_coada"), 0);
    EXPECT_EQ(stare.at("agenti").at(0).at("id"), "velmora");
    EXPECT_EQ(stare.at("agenti").at(0).at("disponibil"), true);
    EXPECT_FALSE(stare.at("modele").as_array().empty());

    // Settings start out holding the service's own address, and "SalveazaSetari" answers with the
    // settings as they now stand.
    EXPECT_EQ(cheama("Setari"), (json::value{{"server", server_.Adresa()}}));
    EXPECT_EQ(cheama("SalveazaSetari", {{"server", "https://velmora.ro"}}),
              (json::value{{"server", "https://velmora.ro"}}));
    EXPECT_EQ(cheama("Setari").at("server"), "https://velmora.ro");
}

TEST_F(ServiciuPrinLegatura, UploadsNeedALiveTokenAndStoreTheBody) {
    const std::string jeton = inregistreaza();
    // A bad token is refused with 401 before the body is kept.
    const auto respins = http(server_.Port(),
                              "POST /incarca?jeton=gresit&nume=a.txt HTTP/1.1\r\nHost: x\r\n"
                              "Content-Length: 3\r\n\r\nabc");
    EXPECT_EQ(respins.rfind("HTTP/1.1 401", 0), 0u) << respins;
    EXPECT_NE(respins.find("jeton nevalid"), std::string::npos);

    // 300000 bytes span many 4096-byte reads in `http`, so the service must collect the whole
    // Content-Length body.
    const std::string corp(300000, 'z');
    // The name percent-decodes to "../../raport final.txt". The checks below expect only the last
    // component, stored one folder below the upload folder.
    const auto r = http(server_.Port(), "POST /incarca?jeton=" + jeton +
                                            "&nume=..%2F..%2Fraport%20final.txt HTTP/1.1\r\n"
                                            "Host: x\r\nContent-Length: " +
                                            std::to_string(corp.size()) + "\r\n\r\n" + corp);
    ASSERT_EQ(r.rfind("HTTP/1.1 200", 0), 0u) << r.substr(0, 200);
    // The JSON body starts after the blank line that ends the headers.
    const auto raspuns = parse(r.substr(r.find("\r\n\r\n") + 4));
    const std::filesystem::path cale(std::string(raspuns.at("cale").as_string()));
    EXPECT_EQ(cale.filename(), "raport final.txt");
    EXPECT_EQ(cale.parent_path().parent_path(), std::filesystem::path(server_.DosarIncarcari()));
    std::ifstream f(cale, std::ios::binary);
    std::stringstream continut;
    continut << f.rdbuf();
    EXPECT_EQ(continut.str(), corp);
}

TEST_F(ServiciuPrinLegatura, ImagesAreServedUnderCaptura) {
    server_.AdaugaImagine("ecran 1.png", std::string("\x89PNG\r\n\x1a\n", 8));
    // The space in the name is sent as %20, so the lookup is done on the decoded name.
    const auto r = http(server_.Port(), "GET /captura/ecran%201.png HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(r.rfind("HTTP/1.1 200", 0), 0u) << r;
    EXPECT_NE(r.find("Content-Type: image/png"), std::string::npos);
    // The body is the last 8 bytes of the raw answer and must match the stored bytes exactly; an
    // unknown name gives 404.
    EXPECT_EQ(r.substr(r.size() - 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(http(server_.Port(), "GET /captura/lipsa.png HTTP/1.1\r\nHost: x\r\n\r\n")
                  .rfind("HTTP/1.1 404", 0),
              0u);
}

// --- conversations and the scripted agent ---

class ConversatiiPrinLegatura : public ServiciuPrinLegatura {
  protected:
    // The conversation is created with an empty "Agent", yet the tests list it under "velmora".
    void SetUp() override {
        ServiciuPrinLegatura::SetUp();
        inregistreaza();
        conv_ = std::string(cheama("ConversatieNoua", {{"Agent", ""}}).at("id").as_string());
    }
    // The events of the conversation up to its "inchis".
    std::vector<json::value> tura(size_t n = 1) {
        // Waits until `n` events containing "inchis" have arrived, meaning `n` turns have ended.
        // It then returns every event of the conversation, earlier turns included.
        EXPECT_TRUE(gazda_.AsteaptaEvenimente("velmora:" + conv_, n, 5s, "\"inchis\""));
        std::vector<json::value> r;
        for (const auto& e : gazda_.Evenimente("velmora:" + conv_)) r.push_back(parse(e.json));
        return r;
    }
    // Collapses runs of the same type, so text streamed in several pieces counts once. For
    // example, text,text,unealta becomes text,unealta.
    static std::vector<std::string> tipuri(const std::vector<json::value>& ev) {
        std::vector<std::string> r;
        for (const auto& e : ev) {
            const std::string tip(e.at("tip").as_string());
            if (r.empty() || r.back() != tip) r.push_back(tip);
        }
        return r;
    }
    std::string conv_;
};

TEST_F(ConversatiiPrinLegatura, ConversationsAreListedChangedAndDeleted) {
    auto lista = cheama("Conversatii", {{"Agent", "velmora"}});
    ASSERT_EQ(lista.as_array().size(), 1u);
    // A new conversation defaults to mode "aprobare" and access "scriere".
    EXPECT_EQ(lista.at(0).at("mod"), "aprobare");
    EXPECT_EQ(lista.at(0).at("acces"), "scriere");

    // The empty "Model" and "Acces" leave those fields as they were, so access stays "scriere"
    // while the title and mode change.
    const auto schimbata =
        cheama("SchimbaConversatie",
               {{"ID", conv_}, {"Titlu", "Buget"}, {"Model", ""}, {"Mod", "auto"}, {"Acces", ""}});
    EXPECT_EQ(schimbata.at("titlu"), "Buget");
    EXPECT_EQ(schimbata.at("mod"), "auto");
    EXPECT_EQ(schimbata.at("acces"), "scriere");
    EXPECT_EQ(eroare("SchimbaConversatie", {{"ID", conv_}, {"Mod", "oricum"}}),
              "modul trebuie să fie auto sau aprobare");
    // This method takes lowercase keys, unlike the others.
    EXPECT_EQ(cheama("ComutaGandirea", {{"id", conv_}, {"pornita", true}}).at("gandire"), true);

    cheama("StergeConversatie", {{"ID", conv_}});
    EXPECT_TRUE(cheama("Conversatii", {{"Agent", "velmora"}}).as_array().empty());
    // Once deleted, the conversation's messages are refused with an error that names its id.
    EXPECT_EQ(eroare("Mesaje", {{"ID", conv_}}), "conversația " + conv_ + " nu există");
}

TEST_F(ConversatiiPrinLegatura, ATurnStreamsItsEventsAndStoresTheMessages) {
    // Thinking is switched on so that the turn emits a "gandire" event.
    cheama("ComutaGandirea", {{"id", conv_}, {"pornita", true}});
    gazda_.Aprobari(true, false);
    // The first line is echoed back by the scripted agent. The "/unealta" line makes it call
    // write_file with that JSON. "Trimite" itself answers null, and the turn arrives only as
    // events.
    EXPECT_TRUE(cheama("Trimite", {{"ID", conv_},
                                   {"Text",
                                    "salut agent\n/unealta write_file "
                                    "{\"path\":\"/tmp/velmora-nu-scrie\",\"content\":\"x\"}"}})
                    .is_null());
    const auto ev = tura();
    EXPECT_EQ(tipuri(ev), (std::vector<std::string>{"coada", "gandire", "text", "unealta",
                                                    "rezultat", "text", "context", "inchis"}));
    std::string text;
    for (const auto& e : ev) {
        if (e.at("tip") == "text") text += e.at("text").as_string();
        if (e.at("tip") == "rezultat") {
            EXPECT_EQ(e.at("text"), "utilizatorul a refuzat");
        }
    }
    // The text pieces of the whole turn, joined in order of arrival.
    EXPECT_EQ(text, "Ai scris: salut agent\nUnealta write_file a răspuns.\n");
    // Exactly one tool request reached the host, carrying the conversation, the target path and a
    // demand for approval. The refusal means the file is never written.
    ASSERT_EQ(gazda_.Cereri().size(), 1u);
    EXPECT_EQ(gazda_.Cereri()[0].ConvID, conv_);
    EXPECT_EQ(gazda_.Cereri()[0].Tinta, "/tmp/velmora-nu-scrie");
    EXPECT_TRUE(gazda_.Cereri()[0].CereAprobare);
    EXPECT_FALSE(std::filesystem::exists("/tmp/velmora-nu-scrie"));

    // Three stored messages: the user's, the assistant's with its tool call, and the tool result
    // linked to that call by id.
    const auto mesaje = cheama("Mesaje", {{"ID", conv_}}).as_array();
    ASSERT_EQ(mesaje.size(), 3u);
    EXPECT_EQ(mesaje[0].at("rol"), "user");
    EXPECT_EQ(mesaje[1].at("rol"), "assistant");
    const auto& apel = mesaje[1].at("unelte").at(0);
    EXPECT_EQ(apel.at("function").at("name"), "write_file");
    EXPECT_EQ(mesaje[2].at("rol"), "tool");
    EXPECT_EQ(mesaje[2].at("unelte").at("id"), apel.at("id"));
    EXPECT_EQ(mesaje[2].at("text"), "utilizatorul a refuzat");
    // The conversation's title is taken from the first line of its first message.
    EXPECT_EQ(cheama("Conversatii", {{"Agent", "velmora"}}).at(0).at("titlu"), "salut agent");
}

TEST_F(ConversatiiPrinLegatura, StoppingATurnEndsItWithOpritAndInchis) {
    // "/asteapta 10000" holds the turn for ten seconds, so a second message is refused while it
    // runs.
    cheama("Trimite", {{"ID", conv_}, {"Text", "/asteapta 10000\nnu ajunge aici"}});
    EXPECT_EQ(eroare("Trimite", {{"ID", conv_}, {"Text", "încă unul"}}),
              "agentul lucrează deja în această conversație");
    const auto inceput = std::chrono::steady_clock::now();
    cheama("Opreste", {{"ID", conv_}});
    const auto ev = tura();
    // Stopping must end the turn well before the ten-second wait would.
    EXPECT_LT(std::chrono::steady_clock::now() - inceput, 2s);
    EXPECT_EQ(tipuri(ev), (std::vector<std::string>{"coada", "oprit", "inchis"}));
    // The conversation takes a new message afterwards.
    cheama("Trimite", {{"ID", conv_}, {"Text", "/eroare model indisponibil"}});
    const auto a_doua = tura(2);
    EXPECT_EQ(a_doua[a_doua.size() - 2].at("text"), "model indisponibil");
}

TEST_F(ConversatiiPrinLegatura, AStoppingServiceTellsTheClientThatTheTurnEnded) {
    cheama("Trimite", {{"ID", conv_}, {"Text", "/asteapta 10000"}});
    // Waiting for "coada" ensures the turn has started before the service stops.
    ASSERT_TRUE(gazda_.AsteaptaEvenimente("velmora:" + conv_, 1, 5s, "\"coada\""));
    server_.Opreste();
    const auto ev = tura();
    EXPECT_EQ(tipuri(ev), (std::vector<std::string>{"coada", "oprit", "inchis"}));
}

TEST_F(ConversatiiPrinLegatura, StoppingTheServiceEndsATurnWaitingForATool) {
    gazda_.Aprobari(true, true, 1500ms);
    cheama("Trimite", {{"ID", conv_}, {"Text", "/unealta list_dir {\"path\":\"/\"}"}});
    // Polls for up to 200 × 5 ms = 1 s for the tool request to reach the host.
    for (int i = 0; i < 200 && gazda_.Cereri().empty(); ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(gazda_.Cereri().size(), 1u);
    const auto inceput = std::chrono::steady_clock::now();
    server_.Opreste();
    // Stopping must not stay blocked on the pending tool request.
    EXPECT_LT(std::chrono::steady_clock::now() - inceput, 2s);
}

}  // namespace
}  // namespace velmora
