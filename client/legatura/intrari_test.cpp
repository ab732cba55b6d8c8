// What the link does with unexpected peers and messages: it keeps running, the reading task
// never blocks, and every call ends exactly once.
#include <filesystem>

#include "client/legatura/fixtura_test.hpp"
#include "client/legatura/peer_brut_test.hpp"

namespace velmora {
namespace {

// Thirteen unreadable or oddly shaped texts are pushed, followed by a well-formed event and a
// call. The echo proves the reading task survived, and a single connection count proves the link
// never reconnected.
TEST_F(LegaturaPeServer, MalformedEnvelopesAreSkippedAndTheConnectionStays) {
    pornesteConectat();
    for (const char* rau : {
             "nu e json",
             "",
             "[1,2]",
             R"({"fel":5})",
             R"({"fel":"necunoscut","id":"x"})",
             R"({"fel":"raspuns","id":7})",
             R"({"fel":"raspuns","id":"fara-apel","date":{}})",
             R"({"fel":"raspuns","date":{"a":1})",
             R"({"fel":"eveniment","date":"ciudat"})",
             R"({"fel":"eveniment","date":{"conv_id":5,"ev":[1]}})",
             R"({"fel":"eveniment"})",
             R"({"FEL":"Eveniment","date":{}})",
             R"({"Fel":"eveniment","DATE":{"Conv_ID":"c1","EV":{"tip":"text"}}})",
         }) {
        server_.TrimiteTextTuturor(rau);
    }
    // This event is sent last, so seeing its velmora:c2 event shows that every earlier text was
    // already handled on the same reading path.
    server_.TrimiteTextTuturor(R"({"fel":"eveniment","date":{"conv_id":"c2","ev":1}})", true);
    EXPECT_EQ(leg_->Cheama("Ecou", "\"încă aici\"").valoare, "\"încă aici\"");
    ASSERT_TRUE(gazda_.AsteaptaEvenimente("velmora:c2", 1, 2s));
    EXPECT_EQ(server_.Conectari(), 1u);
    EXPECT_TRUE(leg_->Conectat());

    // Keys are matched regardless of case while the kind's value is not. FEL with Eveniment emits
    // nothing, while Fel with eveniment and DATE/Conv_ID/EV reaches velmora:c1 with its record.
    const auto c1 = gazda_.Evenimente("velmora:c1");
    ASSERT_EQ(c1.size(), 1u);
    EXPECT_EQ(c1[0].json, R"({"tip":"text"})");
    // Events whose record could not be read go out with what was read.
    std::vector<std::string> fara;
    // Evenimente compares names exactly, so only events whose conv id came out empty are
    // collected. These are the string date, the numeric conv_id with its [1], and the missing
    // date.
    for (const auto& e : gazda_.Evenimente("velmora:")) fara.push_back(e.json);
    EXPECT_EQ(fara, (std::vector<std::string>{"null", "[1]", "null"}));
    // Exactly one connection event, so none of the bad texts dropped the connection.
    EXPECT_TRUE(gazda_.Evenimente("velmora:legatura").size() == 1);
}

// Cheama leaves out an argument that fails JsonValid. Ecou, registered in SetUp, answers an empty
// argument with null, so both calls come back as null.
TEST_F(LegaturaPeServer, AnArgumentThatIsNotJsonIsLeftOut) {
    pornesteConectat();
    EXPECT_EQ(leg_->Cheama("Ecou", "{nu json").valoare, "null");
    EXPECT_EQ(leg_->Cheama("Ecou", "").valoare, "null");
}

// For each stall point the peer accepts but never finishes the upgrade. With a 200 ms open limit
// the link must report two open timeouts, which means it retried after the first. The peer must
// also have seen at least two accepts.
TEST_F(LegaturaPeServer, APeerThatStallsBeforeTheUpgradeEndsTimesOutAndTheLinkGoesOn) {
    for (const auto fel :
         {PeerBrut::Oprire::InainteDeUpgrade, PeerBrut::Oprire::InRaspunsulDeUpgrade}) {
        SCOPED_TRACE(static_cast<int>(fel));
        PeerBrut peer(fel);
        GazdaDeTest gazda;
        Timpi t = TimpiScurti();
        t.deschidere = 200ms;
        auto leg = std::make_unique<Legatura>(std::vector<std::string>{peer.Adresa()}, gazda, t);
        leg->Porneste();
        ASSERT_TRUE(gazda.AsteaptaEvenimente("velmora:legatura", 2, 5s * kFactorTimp,
                                             "timp depășit la deschidere"));
        EXPECT_GE(peer.Acceptari(), 2);
        EXPECT_FALSE(leg->Conectat());
        // Poarta skips the gate wait, so the call fails at once with trimitePlicPe's not-connected
        // error.
        EXPECT_EQ(leg->Cheama("Poarta").eroare.text(), "nu sunt conectat la server");
        const auto inceput = std::chrono::steady_clock::now();
        // Destroying the link must finish within a second scaled by kFactorTimp. opreste closes
        // the connection that is still opening, so stopping does not hang on the stalled peer.
        leg.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - inceput, 1s * kFactorTimp);
    }
}

// --- tool requests ---

class CereriDeUnelte : public LegaturaPeServer {
  protected:
    // Pushes a cere_unealta envelope to every connected client. The raw variant lets a test send a
    // payload that is not a CereUnealta record.
    void trimiteCerere(const std::string& id, const CereUnealta& c) {
        server_.TrimiteTuturor(Plic{"cere_unealta", id, ScrieCereUnealta(c), ""});
    }
    void trimiteCerereBruta(const std::string& id, const std::string& date) {
        server_.TrimiteTuturor(Plic{"cere_unealta", id, date, ""});
    }
    // The "rezultat" envelopes received, in order of arrival.
    std::vector<Plic> rezultate(size_t n, std::chrono::milliseconds termen = 3s) {
        // Polls the server's received envelopes every 10 ms until n results arrive or termen
        // passes. It then returns what it has, which may be fewer than n; a zero termen takes a
        // single snapshot.
        const auto capat = std::chrono::steady_clock::now() + termen;
        for (;;) {
            std::vector<Plic> r;
            for (auto& p : server_.Primite()) {
                if (p.Fel == "rezultat") r.push_back(p);
            }
            if (r.size() >= n || std::chrono::steady_clock::now() > capat) return r;
            std::this_thread::sleep_for(10ms);
        }
    }
    static Rezultat rezultat(const Plic& p) { return CitesteRezultat(p.Date).valoare; }
};

// sterge_tot is outside the local set, and [1] reads as an empty tool name, hence the double space
// in the text. Both are refused by EsteUnealtaLocala before the approval branch, so no approval
// request is recorded even though approval is required.
TEST_F(CereriDeUnelte, AToolOutsideTheSetIsRefusedAtOnceWithoutAsking) {
    gazda_.Aprobari(true, true);
    pornesteConectat();
    CereUnealta c;
    c.Unealta = "sterge_tot";
    trimiteCerere("u1", c);
    trimiteCerereBruta("u2", "[1]");
    auto r = rezultate(2);
    ASSERT_EQ(r.size(), 2u);
    // Each runs on its own task: they may finish in either order.
    if (r[0].ID != "u1") std::swap(r[0], r[1]);
    EXPECT_EQ(r[0].ID, "u1");
    EXPECT_EQ(r[0].Date,
              R"({"text":"unealta sterge_tot nu e permisă pe acest calculator","respins":false})");
    EXPECT_EQ(r[1].ID, "u2");
    EXPECT_EQ(rezultat(r[1]).Text, "unealta  nu e permisă pe acest calculator");
    EXPECT_FALSE(rezultat(r[1]).Respins);
    EXPECT_TRUE(gazda_.Cereri().empty());
}

// The host requires approval and refuses it, so executaCererePe sets only Respins and the text
// stays empty. The recorded request shows that every field reached cereAprobare unchanged.
TEST_F(CereriDeUnelte, ARefusedRequestIsAnsweredEmptyAndRejected) {
    gazda_.Aprobari(true, false);
    pornesteConectat();
    CereUnealta c;
    c.Unealta = "write_file";
    c.Arg = R"({"path":"/tmp/nu-se-scrie","content":"x"})";
    c.ConvID = "c7";
    c.Titlu = "Scrie";
    c.Tinta = "/tmp/nu-se-scrie";
    c.Adaugate = 1;
    trimiteCerere("w1", c);
    const auto r = rezultate(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Date, R"({"text":"","respins":true})");
    const auto cereri = gazda_.Cereri();
    ASSERT_EQ(cereri.size(), 1u);
    EXPECT_EQ(cereri[0].ConvID, "c7");
    EXPECT_EQ(cereri[0].Tinta, "/tmp/nu-se-scrie");
    EXPECT_EQ(cereri[0].Arg, c.Arg);
    EXPECT_EQ(cereri[0].Adaugate, 1);
}

// Approval is required and would be refused, yet all three results arrive and nothing is recorded.
// trimite_fisier, indexeaza_local and read_pdf are handled before the approval branch. Each
// request waits for the previous result, so r keeps their order. PATH in capitals still yields the
// path, an empty folder indexes to null, and read_pdf without a path returns an error text.
TEST_F(CereriDeUnelte, TheHandlerRunsItsThreeToolsWithoutApproval) {
    gazda_.Aprobari(true, false);
    pornesteConectat();
    const auto gol =
        std::filesystem::temp_directory_path() / ("velmora-gol-" + std::to_string(::getpid()));
    std::filesystem::create_directories(gol);
    CereUnealta c;
    c.Unealta = "trimite_fisier";
    c.Arg = R"({"PATH":"/tmp/raport.txt"})";
    trimiteCerere("t1", c);
    ASSERT_EQ(rezultate(1).size(), 1u);
    c.Unealta = "indexeaza_local";
    c.Arg = "{\"path\":" + TextJson(gol.string()) + "}";
    trimiteCerere("t2", c);
    ASSERT_EQ(rezultate(2).size(), 2u);
    c.Unealta = "read_pdf";
    c.Arg = "{}";
    trimiteCerere("t3", c);
    const auto r = rezultate(3);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(rezultat(r[0]).Text, "încărcat: /tmp/raport.txt");
    EXPECT_EQ(rezultat(r[1]).Text, "null");
    EXPECT_EQ(rezultat(r[2]).Text.rfind("eroare: ", 0), 0u) << rezultat(r[2]).Text;
    EXPECT_TRUE(gazda_.Cereri().empty());
    std::filesystem::remove_all(gol);
}

// The slow request spends 300 ms in cereAprobare on its own task, while the unknown tool is
// refused at once. The request sent second is therefore answered first, and the slow one is
// approved rather than rejected.
TEST_F(CereriDeUnelte, RequestsAreAnsweredInTheOrderTheyFinish) {
    gazda_.Aprobari(true, true, 300ms);
    pornesteConectat();
    CereUnealta lenta;
    lenta.Unealta = "list_dir";
    lenta.Arg = R"({"path":"/"})";
    trimiteCerere("lenta", lenta);
    CereUnealta rapida;
    rapida.Unealta = "nu_exista";
    trimiteCerere("rapida", rapida);
    const auto r = rezultate(2);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].ID, "rapida");
    EXPECT_EQ(r[1].ID, "lenta");
    EXPECT_FALSE(rezultat(r[1]).Respins);
}

// The approval delay keeps the request running while the server closes its connections. After the
// link reconnects, the generation captured when the request was read no longer matches, so
// trimitePlicPe finds no connection and sends nothing. The last call shows the new connection
// works.
TEST_F(CereriDeUnelte, AnAnswerWhoseConnectionWasLostIsDropped) {
    gazda_.Aprobari(true, true, 400ms);
    pornesteConectat();
    CereUnealta c;
    c.Unealta = "list_dir";
    trimiteCerere("pierduta", c);
    // Waits until the request has reached cereAprobare, so the close lands during its 400 ms think
    // time.
    for (int i = 0; i < 200 && gazda_.Cereri().empty(); ++i) std::this_thread::sleep_for(5ms);
    server_.InchideConexiunile();
    ASSERT_TRUE(conectari(2));
    // This is longer than the think time, so the task has finished and had its chance to answer.
    std::this_thread::sleep_for(600ms);
    EXPECT_TRUE(rezultate(1, 0ms).empty());
    EXPECT_EQ(leg_->Cheama("Ecou", "2").valoare, "2");
}

}  // namespace
}  // namespace velmora
