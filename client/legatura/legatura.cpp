/*
 * Runs the client side of a websocket link to one of several server addresses. A connection thread
 * tries each address in turn, moves a working one to the front, and reads messages until the
 * socket fails; it then pauses and retries until stopped. Cheama sends an apel envelope with a
 * fresh id and blocks on a one-slot queue in asteapta, which trateaza fills when the matching
 * raspuns is read, or opreste fills with a stop error. Each connection's ping thread and all
 * senders share the scrie mutex, so writes never interleave. generatie numbers the connections, so
 * a tool answer goes only to the connection that asked. Every new connection first re-attaches the
 * session, which opens the host's gate that ordinary calls wait on.
 */
#include "client/legatura/legatura.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "client/baza/semnal.hpp"
#include "client/legatura/conexiune.hpp"
#include "client/legatura/sarcini.hpp"
#include "comun/json_brut.hpp"
#include "comun/json_text.hpp"

namespace velmora {
namespace {

namespace asio = boost::asio;
using Ceas = std::chrono::steady_clock;

// Calls that never wait for the re-attach gate: signing in and out, and the re-attach itself.
bool faraAsteptare(std::string_view metoda) {
    return metoda == "Poarta" || metoda == "Autentifica" || metoda == "Inregistreaza" ||
           metoda == "Reataseaza" || metoda == "Deconecteaza";
}

std::string idNou() {
    // thread_local gives each calling thread its own generator, so concurrent Cheama calls never
    // share an unsynchronised one.
    thread_local boost::uuids::random_generator generator;
    return boost::uuids::to_string(generator());
}

// The re-attach call wants an object back; a null or absent "date" is an empty one.
bool esteObiectSauGol(const std::string& date) {
    // An empty error text from ObiectBrut::Citeste means the text parsed as an object.
    return date.empty() || date == "null" || ObiectBrut::Citeste(date).eroare.text().empty();
}

const char* const kOprita = "legătura s-a oprit";

}  // namespace

struct Legatura::Stare {
    Stare(Legatura& leg, std::vector<std::string> adr, GazdaLegatura& gazda, Timpi t)
        : leg(leg),
          app(gazda),
          timpi(t),
          initiale(adr),
          lucru(asio::make_work_guard(ioc)),
          adrese(std::move(adr)) {}

    Legatura& leg;
    GazdaLegatura& app;
    const Timpi timpi;
    const std::vector<std::string> initiale;

    asio::io_context ioc;
    asio::executor_work_guard<asio::io_context::executor_type> lucru;
    std::thread firIo;

    std::mutex mu;  // guards the fields up to `conectat`
    std::vector<std::string> adrese;
    std::shared_ptr<Conexiune> ws;
    std::shared_ptr<Conexiune> deschidere;  // the one being opened, so that stopping can end it
    // Pending calls by id. Whoever finishes an entry first removes it: the reader on a reply,
    // Cheama on a send failure or timeout, or opreste. Each queue therefore receives at most one
    // envelope from these paths.
    std::map<std::string, std::shared_ptr<Coada1<Plic>>, std::less<>> asteapta;
    bool conectat = false;
    uint64_t generatie = 0;  // counts the connections stored in `ws`

    std::mutex scrie;  // one whole write at a time: an envelope or a ping

    std::mutex muOprire;
    std::condition_variable cvOprire;
    bool oprita = false;

    std::thread firConexiune;
    Sarcini sarcini;

    bool oprit() {
        std::lock_guard<std::mutex> l(muOprire);
        return oprita;
    }

    void seteazaStare(bool conectat, const std::string& mesaj) {
        app.Emite("velmora:legatura", std::string("{\"conectat\":") +
                                          (conectat ? "true" : "false") +
                                          ",\"mesaj\":" + TextJson(mesaj) + "}");
    }

    void anuntaSesiunea(bool vie) {
        app.Emite("velmora:sesiune", std::string("{\"vie\":") + (vie ? "true" : "false") + "}");
    }

    // Each round opens and serves one connection. An error is reported as disconnected unless the
    // link is stopping. The loop then waits for timpi.pauza, or until opreste sets oprita and
    // notifies.
    void buclaConexiunii() {
        while (!oprit()) {
            const Eroare e = odata();
            if (oprit()) return;
            if (e) seteazaStare(false, e.text());
            std::unique_lock<std::mutex> l(muOprire);
            cvOprire.wait_for(l, timpi.pauza, [&] { return oprita; });
        }
    }

    // Tries a snapshot of the addresses in order and returns the first one that opens. If all
    // fail, the last failure's error is returned. A later address that opens is moved to the
    // front, e.g. [a,b,c] with c working becomes [c,a,b], so the next round and Activa start with
    // it.
    Sau<std::shared_ptr<Conexiune>> deschide() {
        Sau<std::shared_ptr<Conexiune>> r;
        std::vector<std::string> copie;
        {
            std::lock_guard<std::mutex> l(mu);
            copie = adrese;
        }
        if (copie.empty()) {
            r.eroare = Eroare::cu("nicio adresă de server");
            return r;
        }
        for (size_t i = 0; i < copie.size(); ++i) {
            if (oprit()) {
                r.eroare = Eroare::cu(kOprita);
                return r;
            }
            auto adresa = CitesteAdresaWs(AdresaAgent(copie[i]));
            if (adresa.eroare) {
                r.eroare = adresa.eroare;
                continue;
            }
            auto c = Conexiune::Creeaza(ioc, std::move(adresa.valoare));
            {
                std::lock_guard<std::mutex> l(mu);
                deschidere = c;
            }
            // Stopping may have looked for `deschidere` just before it was set.
            if (oprit()) c->Inchide();
            Eroare e = c->Deschide(timpi.deschidere, kLimitaMesaj);
            {
                std::lock_guard<std::mutex> l(mu);
                deschidere.reset();
            }
            if (e) {
                r.eroare = std::move(e);
                continue;
            }
            if (i > 0) {
                std::vector<std::string> noua{copie[i]};
                for (size_t k = 0; k < copie.size(); ++k) {
                    if (k != i) noua.push_back(copie[k]);
                }
                std::lock_guard<std::mutex> l(mu);
                adrese = std::move(noua);
            }
            r.eroare = {};
            r.valoare = std::move(c);
            return r;
        }
        return r;
    }

    // Re-attach runs as a task because it calls Cheama, whose reply can only arrive through the
    // read loop started after it. On exit ws is cleared before closing, so no sender picks up the
    // dead connection. The ping thread is stopped and joined before c goes out of scope.
    Eroare odata() {
        auto deschisa = deschide();
        if (deschisa.eroare) return deschisa.eroare;
        auto c = std::move(deschisa.valoare);
        auto stop = std::make_shared<Semnal>();
        std::thread pastreaza([this, c, stop] { pastreazaViu(*c, *stop); });
        {
            std::lock_guard<std::mutex> l(mu);
            ws = c;
            conectat = true;
            ++generatie;
        }
        seteazaStare(true, "");
        sarcini.Porneste([this] { reataseaza(); });
        // Messages are dispatched where they are read, without a hand-over per message.
        const Eroare e = c->Citeste([this](const std::string& mesaj) { trateaza(mesaj); });
        {
            std::lock_guard<std::mutex> l(mu);
            conectat = false;
            ws.reset();
        }
        c->Inchide();
        stop->Deschide();
        pastreaza.join();
        return e;
    }

    void pastreazaViu(Conexiune& c, const Semnal& stop) {
        // A true from Asteapta means stop was signalled. Otherwise a ping is sent every timpi.ping
        // under the write lock, and a failed ping closes the connection.
        while (!stop.Asteapta(timpi.ping)) {
            Eroare e;
            {
                std::lock_guard<std::mutex> l(scrie);
                e = c.Ping(timpi.termenPing);
            }
            if (e) {
                c.Inchide();
                return;
            }
        }
    }

    // With no token the gate opens at once. A reply that is empty, null or an object opens the
    // gate and announces a live session. An error matched by jetonRespins clears the session,
    // opens the gate and announces the session dead. Other errors leave the gate shut, so ordinary
    // calls wait up to timpi.poarta.
    void reataseaza() {
        const std::string jeton = app.JetonCurent();
        if (jeton.empty()) {
            app.gataReatasarea();
            return;
        }
        // Reataseaza is in the no-wait list; otherwise this call would wait on the very gate it
        // opens.
        auto r = leg.Cheama("Reataseaza", "{\"Jeton\":" + TextJson(jeton) + "}");
        if (!r.eroare && !esteObiectSauGol(r.valoare)) {
            r.eroare = Eroare::cu("răspuns nevalid la Reataseaza");
        }
        if (!r.eroare) {
            app.gataReatasarea();
            anuntaSesiunea(true);
            return;
        }
        if (jetonRespins(r.eroare)) {
            app.SesiuneRespinsa();
            app.gataReatasarea();
            anuntaSesiunea(false);
        }
        // Any other failure: the next connection tries again.
    }

    // Runs where the socket is read: hands over and returns, never waits.
    void trateaza(const std::string& mesaj) {
        // Unreadable envelopes are dropped. A raspuns for an unknown or already finished id is
        // dropped too.
        auto citit = CitestePlic(mesaj);
        if (citit.eroare) return;
        Plic& p = citit.valoare;
        if (p.Fel == kRaspuns) {
            std::shared_ptr<Coada1<Plic>> coada;
            {
                std::lock_guard<std::mutex> l(mu);
                const auto it = asteapta.find(p.ID);
                if (it == asteapta.end()) return;
                // The entry is taken out under the lock before Pune, so a timing-out Cheama and
                // this reply cannot both claim it.
                coada = std::move(it->second);
                asteapta.erase(it);
            }
            coada->Pune(std::move(p));
        } else if (p.Fel == kEveniment) {
            const auto ev = CitesteEvenimentConv(p.Date);
            // An empty conv id gives the bare name velmora:, and an empty payload is sent as null.
            app.Emite("velmora:" + ev.valoare.ConvID,
                      ev.valoare.Ev.empty() ? std::string("null") : ev.valoare.Ev);
        } else if (p.Fel == kCereUnealta) {
            // The connection is noted here, where the request was read: by the time its task
            // starts, this connection may be gone and another one open.
            uint64_t conexiune;
            {
                std::lock_guard<std::mutex> l(mu);
                conexiune = generatie;
            }
            // A separate task keeps a slow tool or a slow approval from stalling the reading.
            sarcini.Porneste(
                [l = &leg, conexiune, p = std::move(p)] { l->executaCererePe(conexiune, p); });
        }
    }

    void asteaptaPoarta() {
        // In short steps, so that stopping the link does not wait for the whole gate time.
        const auto capat = Ceas::now() + timpi.poarta;
        while (!oprit()) {
            const auto acum = Ceas::now();
            if (acum >= capat) return;
            const auto pas = std::min<Ceas::duration>(capat - acum, std::chrono::milliseconds(100));
            // Returns when the gate opens, when timpi.poarta passes, or on stop, and the call goes
            // ahead in every case. For example, a 250 ms gate time gives waits of 100, 100 and 50
            // ms.
            if (app.AsteaptaReatasarea(std::chrono::ceil<std::chrono::milliseconds>(pas))) return;
        }
    }

    // Sets the flag and wakes the retry pause, then closes the live and the opening connection and
    // joins the connection thread. Next it fails every pending call, so blocked Cheama callers and
    // the tasks inside them return. Only after the tasks finish are the work guard and the io
    // thread released.
    void opreste() {
        {
            std::lock_guard<std::mutex> l(muOprire);
            oprita = true;
        }
        cvOprire.notify_all();
        std::shared_ptr<Conexiune> curenta, inDeschidere;
        {
            std::lock_guard<std::mutex> l(mu);
            curenta = ws;
            inDeschidere = deschidere;
        }
        if (curenta) curenta->Inchide();
        if (inDeschidere) inDeschidere->Inchide();
        if (firConexiune.joinable()) firConexiune.join();
        std::map<std::string, std::shared_ptr<Coada1<Plic>>, std::less<>> ramase;
        {
            std::lock_guard<std::mutex> l(mu);
            ramase.swap(asteapta);
        }
        // kOprita goes in the error field, so Cheama returns it as its error.
        for (auto& [id, coada] : ramase) coada->Pune(Plic{std::string(kRaspuns), id, {}, kOprita});
        sarcini.AsteaptaToate();
        lucru.reset();
        ioc.stop();
        if (firIo.joinable()) firIo.join();
    }
};

Legatura::Legatura(std::vector<std::string> adrese, GazdaLegatura& app, Timpi timpi)
    : app_(app), s_(std::make_unique<Stare>(*this, std::move(adrese), app, timpi)) {
    // The io thread runs from construction; the work guard keeps run() from returning while idle
    // until opreste resets it.
    s_->firIo = std::thread([s = s_.get()] { s->ioc.run(); });
}

Legatura::~Legatura() {
    s_->opreste();
}

void Legatura::Porneste() {
    // A second call does nothing while the connection thread is joinable.
    if (s_->firConexiune.joinable()) return;
    s_->firConexiune = std::thread([s = s_.get()] { s->buclaConexiunii(); });
}

Sau<std::string> Legatura::Cheama(std::string_view metoda, std::string_view arg) {
    Sau<std::string> r;
    // The gate is waited on before stopping is checked, so a call made during stopping returns
    // kOprita after at most one 100 ms step.
    if (!faraAsteptare(metoda)) s_->asteaptaPoarta();
    if (s_->oprit()) {
        r.eroare = Eroare::cu(kOprita);
        return r;
    }
    // An argument that is not valid JSON would spoil the whole envelope: it is left out.
    const Apel apel{std::string(metoda), JsonValid(arg) ? std::string(arg) : std::string()};
    const std::string id = idNou();
    auto coada = std::make_shared<Coada1<Plic>>();
    {
        std::lock_guard<std::mutex> l(s_->mu);
        s_->asteapta[id] = coada;
    }
    // The id is registered before sending, so a reply that arrives immediately already finds its
    // queue.
    if (Eroare e = trimitePlic(kApel, id, ScrieApel(apel), {})) {
        std::lock_guard<std::mutex> l(s_->mu);
        s_->asteapta.erase(id);
        r.eroare = std::move(e);
        return r;
    }
    auto raspuns = coada->Ia(s_->timpi.raspuns);
    // A timeout removes the entry, so a reply that arrives later is dropped by trateaza.
    if (!raspuns) {
        std::lock_guard<std::mutex> l(s_->mu);
        s_->asteapta.erase(id);
        r.eroare = Eroare::cu("serverul nu a răspuns la " + std::string(metoda));
        return r;
    }
    // A non-empty Er is the server's error, or the stop reply put there by opreste.
    if (!raspuns->Er.empty()) {
        r.eroare = Eroare::cu(std::move(raspuns->Er));
        return r;
    }
    r.valoare = std::move(raspuns->Date);
    return r;
}

Eroare Legatura::trimitePlic(std::string_view fel, std::string_view id, std::string_view date,
                             std::string_view er) {
    // kOricare sends on whatever connection is current.
    return trimitePlicPe(kOricare, fel, id, date, er);
}

uint64_t Legatura::generatie() {
    std::lock_guard<std::mutex> l(s_->mu);
    return s_->generatie;
}

Eroare Legatura::trimitePlicPe(uint64_t generatie, std::string_view fel, std::string_view id,
                               std::string_view date, std::string_view er) {
    std::shared_ptr<Conexiune> c;
    {
        std::lock_guard<std::mutex> l(s_->mu);
        // A specific generation is served only while it is still current. After a reconnect, ws
        // belongs to a newer generation and the envelope is refused with the not-connected error.
        if (generatie == kOricare || generatie == s_->generatie) c = s_->ws;
    }
    if (!c) return Eroare::cu("nu sunt conectat la server");
    const std::string text =
        ScriePlic(Plic{std::string(fel), std::string(id), std::string(date), std::string(er)});
    // The write lock is taken only after the text is built, which serialises the write with pings
    // and other senders.
    std::lock_guard<std::mutex> l(s_->scrie);
    return c->Scrie(text, s_->timpi.scriere);
}

std::string Legatura::Activa() {
    std::lock_guard<std::mutex> l(s_->mu);
    // The front address is the one that last opened, after deschide's reordering.
    return s_->adrese.empty() ? std::string() : s_->adrese.front();
}

bool Legatura::Conectat() {
    std::lock_guard<std::mutex> l(s_->mu);
    return s_->conectat;
}

size_t Legatura::ApeluriInAsteptare() {
    std::lock_guard<std::mutex> l(s_->mu);
    return s_->asteapta.size();
}

const std::vector<std::string>& Legatura::AdreseInitiale() const {
    return s_->initiale;
}

bool jetonRespins(const Eroare& e) {
    // A rejected token is recognised only by this phrase inside the error text.
    return e && e.text().find("trebuie să te conectezi") != std::string::npos;
}

}  // namespace velmora
