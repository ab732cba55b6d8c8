// The link under faults: storms of calls and tool requests, a service that dies and comes back
// on its port, peers that stall in the middle of a message. Every call ends once with its own
// outcome, every tool runs once, nothing waits forever, and memory comes back.
#include <malloc.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <random>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator replaces malloc's arenas; GCC ships no header for its interface.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "client/legatura/fixtura_test.hpp"
#include "client/legatura/peer_brut_test.hpp"
#include "client/legatura/repornire_test.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Ceas = std::chrono::steady_clock;

// Threads that are joined whatever way the test leaves.
struct Fire {
    std::vector<std::thread> v;
    // Joining in the destructor means an ASSERT that returns early still waits for every thread.
    // Destroying a joinable std::thread would call std::terminate.
    ~Fire() {
        for (auto& t : v) {
            if (t.joinable()) t.join();
        }
    }
};

// The calls to one method, which the service receives but leaves for the test to answer.
class ApeluriRetinute {
  public:
    static std::shared_ptr<ApeluriRetinute> Pe(Serviciu& s, const std::string& metoda) {
        // The handler holds this shared_ptr, so the record lives as long as the service keeps the
        // handler. It records each call under the lock and returns an empty result; the tests
        // answer later by id.
        auto r = std::make_shared<ApeluriRetinute>();
        s.IgnoraRaspunsul(metoda);
        s.InregistreazaMetoda(metoda, [r](const ApelServer& a) -> Sau<std::string> {
            std::lock_guard<std::mutex> l(r->mu_);
            r->apeluri_.push_back(a);
            return {};
        });
        return r;
    }
    // A copy is returned, so callers iterate without holding the lock while the service keeps
    // appending.
    std::vector<ApelServer> Toate() {
        std::lock_guard<std::mutex> l(mu_);
        return apeluri_;
    }
    size_t Numar() {
        std::lock_guard<std::mutex> l(mu_);
        return apeluri_.size();
    }
    // The id of the call whose argument is `arg`, "" when it has not arrived.
    std::string Id(const std::string& arg) {
        std::lock_guard<std::mutex> l(mu_);
        // Linear search where the first match wins. The tests give each call a distinct argument.
        for (const auto& a : apeluri_) {
            if (a.arg == arg) return a.id;
        }
        return {};
    }

  private:
    std::mutex mu_;
    std::vector<ApelServer> apeluri_;
};

// Keeps only envelopes whose Fel is "rezultat", which these tests count as the tool results the
// link sent back.
std::vector<Plic> rezultatePrimite(const Serviciu& s) {
    std::vector<Plic> r;
    for (auto& p : s.Primite()) {
        if (p.Fel == "rezultat") r.push_back(std::move(p));
    }
    return r;
}

// A missing file yields an empty vector because getline fails at once. The tests poll the log
// before any tool has created it.
std::vector<std::string> linii(const fs::path& f) {
    std::ifstream in(f);
    std::vector<std::string> r;
    for (std::string l; std::getline(in, l);) r.push_back(l);
    return r;
}

class Defecte : public LegaturaPeServer {
  protected:
    void SetUp() override {
        LegaturaPeServer::SetUp();
        // mkdtemp rewrites the XXXXXX in the array itself, giving each test its own folder.
        char sablon[] = "/tmp/velmora-defecte-XXXXXX";
        dosar_ = ::mkdtemp(sablon);
        acasa_.emplace((dosar_ / "acasa").string());
    }
    void TearDown() override {
        // The link's tasks run tools in the folder: they end first, waiting ones included.
        std::ofstream(oprire()).put('\n');
        // Resetting the link only after the stop file exists lets waiting commands leave their
        // loops. The folder is removed last, once nothing runs in it.
        leg_.reset();
        acasa_.reset();
        fs::remove_all(dosar_);
    }

    std::unique_ptr<Serviciu> reporneste(Serviciu& vechi) {
        OptiuniServiciu o;
        o.dosarIncarcari = (dosar_ / "incarcari").string();
        // The replacement listens on the old service's port, so the link reaches it with no change
        // of address. It answers Ecou with its argument, or "null" when the argument is empty.
        auto nou = RepornestePeAcelasiPort(vechi, o);
        if (nou) {
            nou->InregistreazaMetoda("Ecou", [](const ApelServer& a) -> Sau<std::string> {
                return {a.arg.empty() ? "null" : a.arg, {}};
            });
        }
        return nou;
    }

    void trimiteCerere(Serviciu& s, const std::string& id, const std::string& unealta,
                       const std::string& arg) {
        CereUnealta c;
        c.Unealta = unealta;
        c.Arg = arg;
        c.ConvID = "c1";
        // Broadcast to every connection of the service. The conversation id is always "c1".
        s.TrimiteTuturor(Plic{"cere_unealta", id, ScrieCereUnealta(c), ""});
    }
    // A command that notes its run in the log, then waits until `asteapta` exists (or the
    // test ends).
    std::string comandaCareAsteapta(const std::string& id, const fs::path& asteapta) {
        // The shell command appends the id to the log, then polls every 10 ms until either the
        // release file or the stop file exists.
        const std::string cmd = "printf '%s\\n' " + id + " >> '" + jurnal().string() +
                                "'; until [ -e '" + asteapta.string() + "' ] || [ -e '" +
                                oprire().string() + "' ]; do sleep 0.01; done";
        return "{\"command\":" + TextJson(cmd) + "}";
    }
    fs::path jurnal() const { return dosar_ / "jurnal"; }
    fs::path oprire() const { return dosar_ / "oprire"; }

    fs::path dosar_;
    std::optional<AcasaGoala> acasa_;
};

TEST_F(Defecte, AThousandCallsAnsweredInRandomOrderOrNeverEachEndOnceWithTheirOwnOutcome) {
    constexpr int kApeluri = 1000;
    Timpi t = TimpiScurti();
    // The response deadline is long enough that all 1000 calls reach the server well before any of
    // them times out.
    t.raspuns = 4000ms * kFactorTimp;
    auto retinute = ApeluriRetinute::Pe(server_, "Amanat");
    gazda_.gataReatasarea();
    porneste({server_.Adresa()}, t);
    ASSERT_TRUE(conectari(1));

    std::vector<Sau<std::string>> rezultate(kApeluri);
    {
        Fire fire;
        for (int i = 0; i < kApeluri; ++i) {
            fire.v.emplace_back(
                [&, i] { rezultate[i] = leg_->Cheama("Amanat", std::to_string(i)); });
        }
        // Waiting at most half the deadline leaves the other half to send the answers before the
        // unanswered calls give up.
        ASSERT_TRUE(Pana(t.raspuns / 2, [&] { return retinute->Numar() == kApeluri; }))
            << retinute->Numar() << " apeluri au ajuns";

        // One in ten is never answered, one in ten fails on the server, one in ten is answered
        // twice and one in ten comes with an answer for a call nobody made.
        std::vector<Plic> raspunsuri, dupa;
        for (const auto& a : retinute->Toate()) {
            const int i = std::stoi(a.arg);
            const Plic bun{"raspuns", a.id, "{\"n\":" + a.arg + "}", ""};
            // By the last digit of the argument, for example: 40 gets no answer, 41 gets an error,
            // 42 gets its answer plus a later -1, 43 gets its answer plus one for an id nobody
            // uses, and 47 gets just its answer.
            switch (i % 10) {
                case 0:
                    break;
                case 1:
                    raspunsuri.push_back(Plic{"raspuns", a.id, "{\"n\":0}", "refuzat " + a.arg});
                    break;
                case 2:
                    raspunsuri.push_back(bun);
                    dupa.push_back(Plic{"raspuns", a.id, "{\"n\":-1}", ""});
                    break;
                case 3:
                    raspunsuri.push_back(bun);
                    raspunsuri.push_back(Plic{"raspuns", a.id + "-strain", "{\"n\":-2}", ""});
                    break;
                default:
                    raspunsuri.push_back(bun);
            }
        }
        // The seed goes into the trace, so a failing order can be replayed.
        const unsigned samanta = std::random_device{}();
        SCOPED_TRACE("sămânța ordinii: " + std::to_string(samanta));
        std::shuffle(raspunsuri.begin(), raspunsuri.end(), std::mt19937(samanta));
        for (const auto& p : raspunsuri) server_.TrimiteTuturor(p);
        // Duplicates go out after every first answer, so each of their calls has already ended.
        for (const auto& p : dupa) server_.TrimiteTuturor(p);
    }

    int fara = 0;
    for (int i = 0; i < kApeluri; ++i) {
        SCOPED_TRACE("apelul " + std::to_string(i));
        const auto& r = rezultate[i];
        if (i % 10 == 0) {
            // Calls ending in 0 hit the response deadline; there are 100 of them.
            EXPECT_EQ(r.eroare.text(), "serverul nu a răspuns la Amanat");
            ++fara;
        } else if (i % 10 == 1) {
            EXPECT_EQ(r.eroare.text(), "refuzat " + std::to_string(i));
        } else {
            EXPECT_FALSE(r.eroare) << r.eroare.text();
            EXPECT_EQ(r.valoare, "{\"n\":" + std::to_string(i) + "}");
        }
    }
    EXPECT_EQ(fara, kApeluri / 10);
    // Zero pending means that answered, failed and timed-out calls alike left nothing behind in
    // the link's table.
    EXPECT_EQ(leg_->ApeluriInAsteptare(), 0u);

    // Answers after the time-out find nobody waiting and change nothing.
    for (const auto& a : retinute->Toate()) {
        // Late answers for the 100 calls that already timed out.
        if (std::stoi(a.arg) % 10 == 0) server_.TrimiteTuturor(Plic{"raspuns", a.id, "1", ""});
    }
    EXPECT_EQ(leg_->Cheama("Ecou", "\"după furtună\"").valoare, "\"după furtună\"");
    EXPECT_EQ(leg_->ApeluriInAsteptare(), 0u);
    // Still one connection: duplicate, foreign and late answers did not make the link drop and
    // reconnect.
    EXPECT_EQ(server_.Conectari(), 1u);
}

TEST_F(Defecte, TheServiceRestartedOnItsPortWhileToolsRunAndCallsWait) {
    constexpr int kRunde = 3;
    constexpr int kUnelte = 6;
    Timpi t = TimpiScurti();
    t.raspuns = 2000ms * kFactorTimp;
    gazda_.gataReatasarea();
    porneste({server_.Adresa()}, t);
    ASSERT_TRUE(conectari(1));

    std::vector<std::unique_ptr<Serviciu>> inlocuitori;
    Serviciu* activ = &server_;
    auto retinute = ApeluriRetinute::Pe(server_, "Amanat");
    for (int runda = 0; runda < kRunde; ++runda) {
        SCOPED_TRACE("runda " + std::to_string(runda));
        // In each round, six tools wait on that round's `gata` file and two calls are in flight
        // when the service is replaced. The new service answers call a; call b times out.
        ASSERT_TRUE(activ->AsteaptaConectari(1, 5s * kFactorTimp));
        const fs::path gata = dosar_ / ("gata-" + std::to_string(runda));
        for (int i = 0; i < kUnelte; ++i) {
            const std::string id = "r" + std::to_string(runda) + "-" + std::to_string(i);
            trimiteCerere(*activ, id, "run_command", comandaCareAsteapta(id, gata));
        }
        const std::string a = "\"" + std::to_string(runda) + "a\"";
        const std::string b = "\"" + std::to_string(runda) + "b\"";
        // Both lambdas capture `a` and `b` by reference, which holds because both futures are read
        // before the round ends.
        auto raspunsNou = std::async(std::launch::async, [&] { return leg_->Cheama("Amanat", a); });
        auto niciunRaspuns =
            std::async(std::launch::async, [&] { return leg_->Cheama("Amanat", b); });
        // The log is cumulative, so round 1 waits for 12 lines: its own six plus round 0's six.
        ASSERT_TRUE(Pana(5s * kFactorTimp,
                         [&] {
                             return !retinute->Id(a).empty() && !retinute->Id(b).empty() &&
                                    linii(jurnal()).size() ==
                                        static_cast<size_t>(kUnelte * (runda + 1));
                         }))
            << retinute->Numar() << " apeluri, " << linii(jurnal()).size() << " rulări";

        auto nou = reporneste(*activ);
        ASSERT_TRUE(nou);
        // Each round adds one connection, so after round r the link has made r + 2.
        ASSERT_TRUE(conectari(runda + 2, 10s * kFactorTimp));
        ASSERT_TRUE(nou->AsteaptaConectari(1, 5s * kFactorTimp));
        // The new service answers the call that the old one received.
        nou->TrimiteTuturor(Plic{"raspuns", retinute->Id(a), "\"de la cel nou\"", ""});
        // The tools are released only after the reconnect, so their results belong to a connection
        // that is already gone.
        std::ofstream(gata).put('\n');
        EXPECT_EQ(raspunsNou.get().valoare, "\"de la cel nou\"");
        EXPECT_EQ(niciunRaspuns.get().eroare.text(), "serverul nu a răspuns la Amanat");

        // A fresh record on the new service, whose calls the next round waits for.
        retinute = ApeluriRetinute::Pe(*nou, "Amanat");
        activ = nou.get();
        inlocuitori.push_back(std::move(nou));
    }
    // Requests of the connection that stays are answered there, once each.
    const fs::path deschis = dosar_ / "deschis";
    // The release file exists before the final commands start, so they finish at once.
    std::ofstream(deschis).put('\n');
    for (int i = 0; i < kUnelte; ++i) {
        trimiteCerere(*activ, "ultima-" + std::to_string(i), "run_command",
                      comandaCareAsteapta("ultima-" + std::to_string(i), deschis));
    }
    ASSERT_TRUE(Pana(5s * kFactorTimp, [&] { return rezultatePrimite(*activ).size() >= kUnelte; }));
    EXPECT_EQ(leg_->ApeluriInAsteptare(), 0u);
    leg_.reset();  // every task has ended and sent what it was going to send

    std::map<std::string, int> rulari;
    for (const auto& l : linii(jurnal())) ++rulari[l];
    // Six tools per round over three rounds plus the final six gives 24 distinct ids, and each
    // must appear once.
    EXPECT_EQ(rulari.size(), static_cast<size_t>(kUnelte * (kRunde + 1)));
    for (const auto& [id, n] : rulari) EXPECT_EQ(n, 1) << id << " a rulat de " << n << " ori";
    // Answers of a lost connection went nowhere, not even to the service that took its place.
    EXPECT_TRUE(rezultatePrimite(server_).empty());
    // The last replacement is `activ` and is checked separately, hence k + 1 < size.
    for (size_t k = 0; k + 1 < inlocuitori.size(); ++k) {
        EXPECT_TRUE(rezultatePrimite(*inlocuitori[k]).empty()) << k;
    }
    std::map<std::string, int> ultimele;
    for (const auto& p : rezultatePrimite(*activ)) ++ultimele[p.ID];
    EXPECT_EQ(ultimele.size(), static_cast<size_t>(kUnelte));
    for (const auto& [id, n] : ultimele) {
        // rfind at position 0 tests for the prefix.
        EXPECT_EQ(id.rfind("ultima-", 0), 0u) << id;
        EXPECT_EQ(n, 1) << id;
    }
}

TEST_F(Defecte, AHundredConcurrentToolRequestsRunOnceAndAreAnsweredOnce) {
    constexpr int kCereri = 100;
    // Every request passes the approval step, which takes a moment: they overlap.
    gazda_.Aprobari(true, true, 50ms);
    pornesteConectat();
    for (int i = 0; i < kCereri; ++i) {
        const std::string id = "u" + std::to_string(i);
        // Even ids run a command that writes only to the log; odd ids write their own file.
        if (i % 2 == 0) {
            const std::string cmd = "printf '%s\\n' " + id + " >> '" + jurnal().string() + "'";
            trimiteCerere(server_, id, "run_command", "{\"command\":" + TextJson(cmd) + "}");
        } else {
            const std::string cale = (dosar_ / (id + ".txt")).string();
            trimiteCerere(server_, id, "write_file",
                          "{\"path\":" + TextJson(cale) + ",\"content\":\"conținut " + id + "\"}");
        }
    }
    ASSERT_TRUE(
        Pana(20s * kFactorTimp, [&] { return rezultatePrimite(server_).size() >= kCereri; }));
    leg_.reset();

    const auto r = rezultatePrimite(server_);
    ASSERT_EQ(r.size(), static_cast<size_t>(kCereri));
    std::map<std::string, std::string> texte;
    for (const auto& p : r) {
        const auto rez = CitesteRezultat(p.Date);
        EXPECT_FALSE(rez.valoare.Respins) << p.ID;
        // emplace fails on an id seen before, which exposes a result sent twice.
        EXPECT_TRUE(texte.emplace(p.ID, rez.valoare.Text).second) << p.ID << " a venit de două ori";
    }
    for (int i = 0; i < kCereri; ++i) {
        const std::string id = "u" + std::to_string(i);
        if (i % 2 == 0) {
            // The command's output goes to the log, so the result text is the one used for no
            // output.
            EXPECT_EQ(texte[id], "(fără ieșire)") << id;
        } else {
            const fs::path cale = dosar_ / (id + ".txt");
            const std::string continut = "conținut " + id;
            // size() counts bytes, not letters, and the expected text uses that count.
            EXPECT_EQ(texte[id], "scris " + cale.string() + " (" + std::to_string(continut.size()) +
                                     " octeți)");
            EXPECT_EQ(linii(cale), std::vector<std::string>{continut});
        }
    }
    auto rulate = linii(jurnal());
    std::sort(rulate.begin(), rulate.end());
    // After sorting, any adjacent pair of equal lines means a command ran twice.
    EXPECT_EQ(std::adjacent_find(rulate.begin(), rulate.end()), rulate.end());
    EXPECT_EQ(rulate.size(), static_cast<size_t>(kCereri / 2));
    // The approval step saw every one of the 100 requests.
    EXPECT_EQ(gazda_.Cereri().size(), static_cast<size_t>(kCereri));
}

// --- peers that stall in the middle of a message ---

TEST_F(Defecte, APeerStallingInAFrameLetsCallsTimeOutAndTheLinkStops) {
    // The peer stops partway through a frame, so no answer ever arrives.
    PeerBrut peer(PeerBrut::Oprire::InCadru);
    Timpi t = TimpiScurti();
    t.raspuns = 400ms;
    gazda_.gataReatasarea();
    porneste({peer.Adresa()}, t);
    ASSERT_TRUE(conectari(1));
    std::vector<std::future<Sau<std::string>>> apeluri;
    for (int i = 0; i < 20; ++i) {
        apeluri.push_back(std::async(std::launch::async, [&] { return leg_->Cheama("Ecou"); }));
    }
    // All 20 calls end by the 400 ms response deadline and none is left waiting.
    for (auto& a : apeluri) EXPECT_EQ(a.get().eroare.text(), "serverul nu a răspuns la Ecou");
    // The peer still reads, so pings pass: without a read deadline the connection stays.
    std::this_thread::sleep_for(3 * t.ping);
    EXPECT_TRUE(leg_->Conectat());
    EXPECT_EQ(peer.Acceptari(), 1);
    EXPECT_EQ(leg_->ApeluriInAsteptare(), 0u);
    const auto inceput = Ceas::now();
    leg_.reset();
    // Tearing down must not wait on the read stalled mid-frame.
    EXPECT_LT(Ceas::now() - inceput, 1s * kFactorTimp);
}

TEST_F(Defecte, APeerThatStopsReadingInAFrameIsDroppedByTheKeepAliveAndCallsFail) {
    PeerBrut peer(PeerBrut::Oprire::InCadruFaraCitire, 4096);
    Timpi t = TimpiScurti();
    t.scriere = 300ms;
    t.ping = 200ms;
    t.termenPing = 200ms;
    t.raspuns = 1000ms;
    gazda_.gataReatasarea();
    porneste({peer.Adresa()}, t);
    ASSERT_TRUE(conectari(1));
    // Enough to fill both socket buffers.
    const std::string mare = "\"" + std::string(2u << 20, 'm') + "\"";
    std::vector<std::future<Sau<std::string>>> apeluri;
    for (int i = 0; i < 8; ++i) {
        apeluri.push_back(
            std::async(std::launch::async, [&] { return leg_->Cheama("Ecou", mare); }));
    }
    int depasite = 0;
    for (auto& a : apeluri) {
        ASSERT_EQ(a.wait_for(10s * kFactorTimp), std::future_status::ready);
        const auto r = a.get();
        EXPECT_TRUE(r.eroare);
        // Later writes may fail for other reasons once the first cancellation has left the stream
        // refusing writes.
        depasite += r.eroare.text() == "timp depășit la scriere";
    }
    // The write that stalled first failed by its own deadline.
    EXPECT_GE(depasite, 1);
    // The link reported the disconnection once the keep-alive ping failed.
    ASSERT_TRUE(gazda_.AsteaptaEvenimente("velmora:legatura", 1, 5s * kFactorTimp, kDeconectat));
    // A second upgrade at the peer shows that the link dialled again.
    ASSERT_TRUE(Pana(5s * kFactorTimp, [&] { return peer.Upgradate() >= 2; }));
    EXPECT_EQ(leg_->ApeluriInAsteptare(), 0u);
    const auto inceput = Ceas::now();
    leg_.reset();
    EXPECT_LT(Ceas::now() - inceput, 1s * kFactorTimp);
}

// --- memory ---

size_t octetiAlocati() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    // uordblks is glibc's count of bytes in chunks currently allocated.
    return mallinfo2().uordblks;
#endif
}

TEST_F(Defecte, MemoryReturnsToItsLevelAfterStormsOfCallsToolsAndReconnections) {
    Timpi t = TimpiScurti();
    t.raspuns = 1000ms * kFactorTimp;
    server_.IgnoraRaspunsul("Amanat");
    gazda_.gataReatasarea();
    porneste({server_.Adresa()}, t);
    ASSERT_TRUE(conectari(1));
    fs::create_directories(dosar_ / "lista");
    const std::string lista = "{\"path\":" + TextJson((dosar_ / "lista").string()) + "}";

    int conexiuni = 1;
    // Each round makes 400 calls, one in eight to Amanat, which the service leaves unanswered so
    // they fail. It also sends 40 list_dir requests, then closes the connection and waits for the
    // link to come back.
    const auto runda = [&] {
        server_.GolestePrimite();
        Fire fire;
        for (int i = 0; i < 400; ++i) {
            fire.v.emplace_back([&, i] {
                const auto r = leg_->Cheama(i % 8 == 0 ? "Amanat" : "Ecou", std::to_string(i));
                EXPECT_EQ(!r.eroare, i % 8 != 0) << r.eroare.text();
            });
        }
        for (int i = 0; i < 40; ++i)
            trimiteCerere(server_, "l" + std::to_string(i), "list_dir", lista);
        for (auto& f : fire.v) f.join();
        EXPECT_TRUE(Pana(5s * kFactorTimp, [&] { return rezultatePrimite(server_).size() == 40; }));
        server_.InchideConexiunile();
        EXPECT_TRUE(conectari(++conexiuni, 5s * kFactorTimp));
        EXPECT_TRUE(server_.AsteaptaConectari(conexiuni, 5s * kFactorTimp));
        EXPECT_EQ(leg_->ApeluriInAsteptare(), 0u);
        server_.GolestePrimite();
    };
    // Two rounds run before the first measurement so that pools and caches grown on first use are
    // not counted as growth.
    runda();
    runda();
    const size_t inainte = octetiAlocati();
    for (int i = 0; i < 4; ++i) runda();
    const size_t dupa = octetiAlocati();
    // The signed difference lets memory that shrank show as negative rather than wrapping.
    const auto crestere = static_cast<long long>(dupa) - static_cast<long long>(inainte);
    RecordProperty("octeti_inainte", std::to_string(inainte));
    RecordProperty("octeti_dupa", std::to_string(dupa));
    // A call, a request or a connection that left anything behind would leave hundreds of
    // bytes per round trip: 1600 calls and 160 requests make that well over the margin.
    EXPECT_LT(crestere, 128 << 10) << inainte << " -> " << dupa;
}

}  // namespace
}  // namespace velmora
