// The link against the stand-in service on loopback, with shortened timings.
#include "client/legatura/legatura.hpp"

#include <gtest/gtest.h>

#include <future>

#include "client/legatura/fixtura_test.hpp"
#include "client/legatura/peer_brut_test.hpp"

namespace velmora {
namespace {

// Drives Legatura against a server on loopback through the LegaturaPeServer fixture. The tests
// cover calls and their answers, failover across an address list, the path built from an address,
// late and out-of-order answers, the message size limit, and stopping. A last group covers the
// session re-attach step and the gate that calls wait at. Each test makes the server misbehave
// where it needs to: ignoring, delaying or dropping answers, or closing its connections. It then
// waits on the events the host records under names such as "velmora:legatura" and
// "velmora:sesiune".
TEST_F(LegaturaPeServer, ACallGetsTheAnswerToItsOwnArgument) {
    pornesteConectat();
    // The argument holds a non-ASCII letter, so the echo shows that the raw JSON goes out and
    // comes back byte for byte.
    const auto r = leg_->Cheama("Ecou", R"({"Text":"ă"})");
    ASSERT_FALSE(r.eroare) << r.eroare.text();
    EXPECT_EQ(r.valoare, R"({"Text":"ă"})");
    EXPECT_TRUE(leg_->Conectat());
    // Activa names the address that carried the connection, here the only one configured.
    EXPECT_EQ(leg_->Activa(), server_.Adresa());
}

TEST_F(LegaturaPeServer, TheServerErrorTextIsTheCallsErrorUnchanged) {
    server_.InregistreazaMetoda("Gresit", [](const ApelServer&) -> Sau<std::string> {
        // The handler returns data as well as an error; only the error text reaches the caller,
        // word for word.
        return {"{\"ignorat\":1}", Eroare::cu("operația a eșuat: motiv")};
    });
    pornesteConectat();
    const auto r = leg_->Cheama("Gresit");
    EXPECT_EQ(r.eroare.text(), "operația a eșuat: motiv");
    // A method the server never registered yields the server's own error text.
    EXPECT_EQ(leg_->Cheama("NuExista").eroare.text(), "metodă necunoscută: NuExista");
}

TEST_F(LegaturaPeServer, FailsOverInOrderAndMovesTheWorkingAddressToTheFront) {
    // Both peers accept TCP and never answer the upgrade, so each costs the link its whole opening
    // time before it moves on.
    PeerBrut tacut1(PeerBrut::Oprire::InainteDeUpgrade), tacut2(PeerBrut::Oprire::InainteDeUpgrade);
    gazda_.gataReatasarea();
    porneste({tacut1.Adresa(), tacut2.Adresa(), server_.Adresa()});
    ASSERT_TRUE(conectari(1));
    // Each silent peer was given its whole opening time, the first one first.
    EXPECT_EQ(tacut1.Acceptari(), 1);
    EXPECT_EQ(tacut2.Acceptari(), 1);
    EXPECT_EQ(leg_->Activa(), server_.Adresa());

    // After a loss, the next pass starts with the address that worked.
    server_.InchideConexiunile();
    ASSERT_TRUE(gazda_.AsteaptaEvenimente("velmora:legatura", 1, 5s, kDeconectat));
    ASSERT_TRUE(conectari(2));
    // Both counts are still 1, so the second pass went straight to the server and did not retry
    // the silent peers.
    EXPECT_EQ(tacut1.Acceptari(), 1);
    EXPECT_EQ(tacut2.Acceptari(), 1);
    // AdreseInitiale keeps the configured order even though the working address now leads the
    // order of tries.
    EXPECT_EQ(leg_->AdreseInitiale().front(), tacut1.Adresa());
}

TEST_F(LegaturaPeServer, EveryAddressFailingReportsTheLastErrorAndTriesAgain) {
    // PortInchis returns a port nothing listens on, so this address is refused at once.
    const std::string inchis = "http://127.0.0.1:" + std::to_string(PortInchis());
    porneste({"nu este o adresă", inchis});
    ASSERT_TRUE(gazda_.AsteaptaEvenimente("velmora:legatura", 2, 5s, kDeconectat));
    const auto ev = gazda_.Evenimente("velmora:legatura");
    EXPECT_NE(ev[0].json.find("ws://127.0.0.1:"), std::string::npos) << ev[0].json;
    // Even with nothing connected, Activa reports the front of the list.
    EXPECT_EQ(leg_->Activa(), "nu este o adresă");
    EXPECT_FALSE(leg_->Conectat());
    EXPECT_EQ(leg_->Cheama("Poarta").eroare.text(), "nu sunt conectat la server");
}

TEST_F(LegaturaPeServer, AnEmptyAddressListFailsEveryPass) {
    porneste({});
    // Two events show that the failure repeats on a second pass.
    ASSERT_TRUE(gazda_.AsteaptaEvenimente("velmora:legatura", 2, 5s, "nicio adresă de server"));
    EXPECT_EQ(leg_->Activa(), "");
}

TEST_F(LegaturaPeServer, TrailingSlashesAndAPathBeforeAgent) {
    gazda_.gataReatasarea();
    // The three trailing slashes collapse, so the request target is "/agent".
    porneste({server_.Adresa() + "///"});
    ASSERT_TRUE(conectari(1));
    EXPECT_EQ(server_.UltimaTinta(), "/agent");
    // The first link is joined before the second starts, so the server counts two connections
    // next.
    leg_.reset();

    // The path prefix is kept and "agent" is appended after its trailing slash.
    porneste({server_.Adresa() + "/v1/servicii/"});
    ASSERT_TRUE(conectari(2));
    EXPECT_EQ(server_.UltimaTinta(), "/v1/servicii/agent");
}

TEST_F(LegaturaPeServer, ALateAnswerReachesItsCallOnTheNextConnection) {
    // The server gets the call but never answers it, so the call stays registered across the
    // reconnect.
    server_.IgnoraRaspunsul("Ecou");
    pornesteConectat();
    auto apel = std::async(std::launch::async, [&] { return leg_->Cheama("Ecou", "1"); });
    const std::string id = idApel("Ecou");
    ASSERT_FALSE(id.empty());

    server_.InchideConexiunile();
    ASSERT_TRUE(gazda_.AsteaptaEvenimente("velmora:legatura", 1, 5s, kDeconectat));
    ASSERT_TRUE(conectari(2));
    // Waiting for the server's second connection makes sure the envelope goes out on the new
    // connection.
    ASSERT_TRUE(server_.AsteaptaConectari(2, 5s));
    // The answer comes on a different connection from the request, and the link matches it to the
    // waiting call by id alone.
    server_.TrimiteTuturor(Plic{"raspuns", id, "\"târziu\"", ""});
    const auto r = apel.get();
    ASSERT_FALSE(r.eroare) << r.eroare.text();
    EXPECT_EQ(r.valoare, "\"târziu\"");
}

TEST_F(LegaturaPeServer, AnswersInReverseOrderEachReachTheirCall) {
    // Only "Lent" is delayed by 300ms, so the "Ecou" call started after it is answered first.
    server_.IntarzieRaspunsul("Lent", 300ms);
    server_.InregistreazaMetoda("Lent", [](const ApelServer& a) -> Sau<std::string> {
        return {a.arg, {}};
    });
    pornesteConectat();
    auto lent = std::async(std::launch::async, [&] { return leg_->Cheama("Lent", "\"primul\""); });
    ASSERT_FALSE(idApel("Lent").empty());
    const auto repede = leg_->Cheama("Ecou", "\"al doilea\"");
    // Lent is still pending after Ecou returned, so the answers really came in reverse order.
    EXPECT_EQ(lent.wait_for(0s), std::future_status::timeout);
    EXPECT_EQ(repede.valoare, "\"al doilea\"");
    EXPECT_EQ(lent.get().valoare, "\"primul\"");
}

TEST_F(LegaturaPeServer, AnAnswerAfterTheTimeOutIsDroppedAndTheNextCallIsUnaffected) {
    Timpi t = TimpiScurti();
    // A 300ms call timeout is half the server's 600ms delay, so the call gives up first.
    t.raspuns = 300ms;
    server_.IntarzieRaspunsul("Lent", 600ms);
    server_.InregistreazaMetoda("Lent", [](const ApelServer&) -> Sau<std::string> {
        return {"\"prea târziu\"", {}};
    });
    gazda_.gataReatasarea();
    porneste({server_.Adresa()}, t);
    ASSERT_TRUE(conectari(1));
    const auto inceput = std::chrono::steady_clock::now();
    EXPECT_EQ(leg_->Cheama("Lent").eroare.text(), "serverul nu a răspuns la Lent");
    // Checking 290ms rather than 300ms leaves room for timer granularity.
    EXPECT_GE(std::chrono::steady_clock::now() - inceput, 290ms);
    // This sleep passes the 600ms mark, so the late answer arrives with no call left to take it.
    std::this_thread::sleep_for(400ms);  // the late answer arrives meanwhile
    EXPECT_EQ(leg_->Cheama("Ecou", "7").valoare, "7");
    EXPECT_TRUE(leg_->Conectat());
    // A single server connection shows that the dropped answer did not end the connection.
    EXPECT_EQ(server_.Conectari(), 1u);
}

TEST_F(LegaturaPeServer, ManyConcurrentCallsEachEndOnceWithTheirOwnAnswer) {
    pornesteConectat();
    std::vector<std::future<Sau<std::string>>> apeluri;
    // 64 calls are in flight at once, each with its index as argument, so any crossed answer shows
    // up as a mismatch.
    for (int i = 0; i < 64; ++i) {
        apeluri.push_back(std::async(std::launch::async,
                                     [&, i] { return leg_->Cheama("Ecou", std::to_string(i)); }));
    }
    for (int i = 0; i < 64; ++i) {
        const auto r = apeluri[i].get();
        EXPECT_FALSE(r.eroare) << r.eroare.text();
        EXPECT_EQ(r.valoare, std::to_string(i));
    }
}

TEST_F(LegaturaPeServer, AMessageOverTheLimitEndsTheConnectionAndTheLinkReconnects) {
    pornesteConectat();
    // Just under the limit passes as an event.
    const std::string mare(8u << 20, 'x');
    server_.TrimiteTuturor(
        Plic{"eveniment", "", "{\"conv_id\":\"c\",\"ev\":\"" + mare + "\"}", ""});
    ASSERT_TRUE(gazda_.AsteaptaEvenimente("velmora:c", 1, 5s));
    // The recorded JSON is the "ev" value with its two quotes, so the whole string arrived.
    EXPECT_EQ(gazda_.Evenimente("velmora:c")[0].json.size(), mare.size() + 2);

    std::string preaMare = "{\"fel\":\"eveniment\",\"date\":{\"conv_id\":\"c\",\"ev\":\"";
    // The payload alone fills the limit, and the wrapper around it pushes the message over.
    preaMare.append(Legatura::kLimitaMesaj, 'y');
    preaMare += "\"}}";
    server_.TrimiteTextTuturor(std::move(preaMare));
    ASSERT_TRUE(gazda_.AsteaptaEvenimente("velmora:legatura", 1, 10s, kDeconectat));
    ASSERT_TRUE(conectari(2));
    // There is still only one event, so the oversized message was never delivered.
    EXPECT_EQ(gazda_.Evenimente("velmora:c").size(), 1u);
    EXPECT_EQ(leg_->Cheama("Ecou", "1").valoare, "1");
}

TEST_F(LegaturaPeServer, StoppingEndsWaitingCallsAndJoinsEverything) {
    server_.IgnoraRaspunsul("Ecou");
    pornesteConectat();
    auto apel = std::async(std::launch::async, [&] { return leg_->Cheama("Ecou", "1"); });
    ASSERT_FALSE(idApel("Ecou").empty());
    const auto inceput = std::chrono::steady_clock::now();
    // Destroying the link while a call waits has to finish within a second and end that call with
    // the stop error.
    leg_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - inceput, 1s);
    EXPECT_EQ(apel.get().eroare.text(), "legătura s-a oprit");
}

// --- the re-attach step and the gate ---

TEST_F(LegaturaPeServer, ASavedSessionIsReattachedOnEveryConnection) {
    // A first link registers an account to obtain a session token.
    Legatura inregistrare({server_.Adresa()}, gazda_, TimpiScurti());
    gazda_.gataReatasarea();
    inregistrare.Porneste();
    ASSERT_TRUE(conectari(1));
    const auto r = inregistrare.Cheama("Inregistreaza",
                                       R"({"Nume":"Ana","Utilizator":"ana","Parola":"secreta"})");
    ASSERT_FALSE(r.eroare) << r.eroare.text();
    // Adding 9 skips the nine characters of "\"jeton\":\"" to reach the start of the token.
    const size_t i = r.valoare.find("\"jeton\":\"") + 9;
    const std::string jeton = r.valoare.substr(i, r.valoare.find('"', i) - i);
    ASSERT_EQ(jeton.size(), 64u);

    // This second host starts with the saved token, so its link re-attaches on connect.
    GazdaDeTest gazda(jeton);
    Legatura leg({server_.Adresa()}, gazda, TimpiScurti());
    leg.Porneste();
    ASSERT_TRUE(gazda.AsteaptaEvenimente("velmora:sesiune", 1, 5s, "\"vie\":true"));
    EXPECT_TRUE(gazda.PoartaDeschisa());
    // The connection now acts for the user.
    EXPECT_NE(leg.Cheama("Profil").valoare.find("\"nume\":\"Ana\""), std::string::npos);

    server_.InchideConexiunile();
    // A second "vie":true event after the connections drop shows that re-attach runs on each new
    // connection.
    ASSERT_TRUE(gazda.AsteaptaEvenimente("velmora:sesiune", 2, 5s, "\"vie\":true"));
    EXPECT_EQ(gazda.Respinse(), 0);
}

TEST_F(LegaturaPeServer, ARejectedTokenClearsTheSessionAndOpensTheGate) {
    gazda_.Jeton("necunoscut");
    porneste({server_.Adresa()});
    ASSERT_TRUE(gazda_.AsteaptaEvenimente("velmora:sesiune", 1, 5s, "\"vie\":false"));
    EXPECT_EQ(gazda_.Respinse(), 1);
    EXPECT_TRUE(gazda_.PoartaDeschisa());
    // The rejected token is cleared from the host, while the connection itself stays up.
    EXPECT_EQ(gazda_.JetonCurent(), "");
    EXPECT_TRUE(leg_->Conectat());
}

TEST_F(LegaturaPeServer, WithoutATokenNoReattachCallIsMade) {
    porneste({server_.Adresa()});
    ASSERT_TRUE(conectari(1));
    // Polls up to 100 times at 10ms, about a second, for the gate to open with no token.
    for (int i = 0; i < 100 && !gazda_.PoartaDeschisa(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(gazda_.PoartaDeschisa());
    EXPECT_EQ(leg_->Cheama("Ecou", "1").valoare, "1");
    // No envelope the server received names the re-attach method.
    for (const auto& p : server_.Primite()) EXPECT_EQ(p.Date.find("Reataseaza"), std::string::npos);
    EXPECT_TRUE(gazda_.Evenimente("velmora:sesiune").empty());
}

TEST_F(LegaturaPeServer, ReattachFailingForAnotherReasonLeavesTheGateClosed) {
    // The re-attach call is never answered, so it fails by timing out rather than by rejection.
    server_.IgnoraRaspunsul("Reataseaza");
    Timpi t = TimpiScurti();
    t.raspuns = 200ms;
    gazda_.Jeton("oarecare");
    porneste({server_.Adresa()}, t);
    ASSERT_TRUE(conectari(1));
    // Sleeping twice the 200ms timeout ensures the re-attach call has timed out.
    std::this_thread::sleep_for(400ms);
    EXPECT_FALSE(gazda_.PoartaDeschisa());
    EXPECT_EQ(gazda_.Respinse(), 0);
    EXPECT_TRUE(gazda_.Evenimente("velmora:sesiune").empty());
}

TEST_F(LegaturaPeServer, WithASavedSessionAndNoServerCallsWaitAtTheGateFirst) {
    Timpi t = TimpiScurti();
    t.poarta = 300ms;
    gazda_.Jeton("salvat");
    // A saved token and a refused port mean no re-attach ever succeeds, so the gate stays closed.
    porneste({"http://127.0.0.1:" + std::to_string(PortInchis())}, t);
    auto inceput = std::chrono::steady_clock::now();
    // An ordinary call waits the gate's full 300ms before it fails.
    EXPECT_EQ(leg_->Cheama("Mesaje", R"({"ID":"c1"})").eroare.text(), "nu sunt conectat la server");
    EXPECT_GE(std::chrono::steady_clock::now() - inceput, 290ms);

    // Signing in does not wait.
    inceput = std::chrono::steady_clock::now();
    // "Poarta" does not wait at the gate, so it fails at once.
    EXPECT_EQ(leg_->Cheama("Poarta").eroare.text(), "nu sunt conectat la server");
    EXPECT_LT(std::chrono::steady_clock::now() - inceput, 100ms);

    // Once open, the gate holds nobody back.
    gazda_.gataReatasarea();
    inceput = std::chrono::steady_clock::now();
    EXPECT_TRUE(leg_->Cheama("Mesaje").eroare);
    EXPECT_LT(std::chrono::steady_clock::now() - inceput, 100ms);
}

}  // namespace
}  // namespace velmora
