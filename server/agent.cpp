/*
 * Runs a scripted chat agent on the server, keeping each user's conversations and their messages.
 * Sending a message starts a background thread (a turn) that reads the message line by line as a
 * script. The turn streams text back as events and may ask one of the user's client connections to
 * run a tool. All state sits in Agent::Stare under one mutex. Its condition variable cuts short
 * the pauses of a turn when the turn is stopped, its conversation is deleted or the agent shuts
 * down. Finished turns are joined at the next send or by Opreste. Exporta and Importa turn the
 * whole state into JSON and back.
 */
#include "server/agent.hpp"

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include "comun/plic.hpp"
#include "server/argumente.hpp"
#include "server/conturi.hpp"
#include "server/json_citire.hpp"
#include "server/moment.hpp"
#include "server/nucleu.hpp"

namespace velmora {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

// Returned by every method whose call carries no user.
constexpr const char* kNeconectat = "nu ești conectat: trebuie să te conectezi";
// The client may keep a tool request for up to ten minutes of the user's approval.
constexpr auto kTermenUnealta = std::chrono::minutes(11);

// The role is "user", "assistant" or "tool" in this file. For a tool message, unelte holds only
// the id of the call it answers.
struct Mesaj {
    std::string id;
    std::string rol;
    std::string text;
    std::string creat;
    json::value unelte;  // null when none
};

// atinsa is a UTC moment text used to sort conversations newest first. ocupata marks a running
// turn, and oprire asks that turn to stop.
struct Conversatie {
    std::string id;
    std::string utilizator;
    std::string agent;
    std::string titlu = "Conversație nouă";
    std::string model = "velmora-demo";
    std::string mod = "aprobare";
    std::string acces = "scriere";
    bool gandire = false;
    std::string atinsa;
    std::vector<Mesaj> mesaje;
    bool ocupata = false;
    bool oprire = false;
};

// This record leaves out the owner and the messages. Only Exporta adds them.
json::object inregistrare(const Conversatie& c) {
    return json::object{{"id", c.id},           {"titlu", c.titlu},  {"agent", c.agent},
                        {"model", c.model},     {"mod", c.mod},      {"acces", c.acces},
                        {"gandire", c.gandire}, {"atinsa", c.atinsa}};
}

json::object inregistrare(const Mesaj& m) {
    json::object o{{"id", m.id}, {"rol", m.rol}, {"text", m.text}, {"creat", m.creat}};
    if (!m.unelte.is_null()) o["unelte"] = m.unelte;
    return o;
}

// One scripted step of a message.
struct Pas {
    // ms is used only by Asteapta steps.
    enum Fel { Text, Unealta, Asteapta, Eroare } fel = Text;
    std::string text;  // the line, the tool name or the error text
    std::string arg;   // the tool's argument, raw JSON
    int64_t ms = 0;
};

// Removes spaces and carriage returns at the end but only spaces at the start, so a CRLF line
// loses its '\r'.
std::string taie(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

// Turns each line into one step. "/unealta NAME ARGS" calls a tool, "/asteapta MS" waits, "/eroare
// TEXT" ends the turn with an error, and any other non-empty line is echoed. For example,
// "/unealta read_file {"path":"a"}" gives the tool read_file with argument {"path":"a"}. A bare
// "/unealta list_dir" gets the argument "{}".
std::vector<Pas> scenariu(const std::string& text) {
    std::vector<Pas> pasi;
    size_t i = 0;
    // Using <= with the clamped find reads a last line that has no newline. After a final '\n',
    // one empty pass is skipped and i becomes size + 1.
    while (i <= text.size()) {
        const size_t capat = std::min(text.find('\n', i), text.size());
        const std::string linie = taie(text.substr(i, capat - i));
        i = capat + 1;
        Pas p;
        // rfind with position 0 only tests for a prefix.
        if (linie.rfind("/unealta ", 0) == 0) {
            const std::string rest = taie(linie.substr(9));
            const size_t spatiu = rest.find(' ');
            p.fel = Pas::Unealta;
            p.text = rest.substr(0, spatiu);
            p.arg = spatiu == std::string::npos ? "{}" : taie(rest.substr(spatiu + 1));
        } else if (linie.rfind("/asteapta ", 0) == 0) {
            p.fel = Pas::Asteapta;
            // atoll reads the leading digits, so "/asteapta x" gives a zero-length wait.
            p.ms = std::atoll(linie.c_str() + 10);
        } else if (linie.rfind("/eroare", 0) == 0) {
            p.fel = Pas::Eroare;
            // The prefix has no trailing space, so everything after its seven characters becomes
            // the error text.
            p.text = taie(linie.substr(7));
        } else if (!linie.empty()) {
            p.text = linie;
        } else {
            continue;
        }
        pasi.push_back(std::move(p));
    }
    return pasi;
}

// Gives the titles shown when a tool call is requested. Any other tool falls back to "Unealta
// NAME".
std::string eticheta(const std::string& unealta) {
    if (unealta == "write_file") return "Scrie fișier";
    if (unealta == "run_command") return "Rulează comanda";
    if (unealta == "write_word") return "Scrie document Word";
    if (unealta == "write_excel") return "Scrie registru Excel";
    if (unealta == "write_powerpoint") return "Scrie prezentare PowerPoint";
    return "Unealta " + unealta;
}

}  // namespace

// Shared by the method handlers and all turn threads. Every member from mu down is read or changed
// only while mu is held. The two service references must outlive the agent.
struct Agent::Stare {
    Serviciu& serviciu;
    Nucleu& nucleu;

    mutable std::mutex mu;
    std::condition_variable cv;
    std::map<std::string, Conversatie> conversatii;
    // Source of the ids "m1", "m2" and so on. Exporta saves it so ids keep rising after an import.
    uint64_t urmatorulMesaj = 1;
    bool oprit = false;
    std::list<std::thread> ture;
    std::vector<std::thread::id> terminate;  // turns that ended, joined at the next start

    Stare(Serviciu& s, Nucleu& n) : serviciu(s), nucleu(n) {}

    // Callers hold mu.
    std::string idMesaj() { return "m" + std::to_string(urmatorulMesaj++); }

    // The conversation of the caller, under `mu`.
    Conversatie* a(const ApelServer& apel, const std::string& id) {
        // Returns null both for a missing id and for another user's conversation, so callers
        // answer the same way in both cases.
        const auto it = conversatii.find(id);
        if (it == conversatii.end() || it->second.utilizator != apel.utilizator) return nullptr;
        return &it->second;
    }

    void eveniment(const std::string& utilizator, const std::string& conv, json::object ev) {
        // The event object travels as serialized JSON text inside a conversation event envelope.
        serviciu.TrimiteUtilizatorului(
            utilizator, Plic{"eveniment", "", ScrieEvenimentConv({conv, json::serialize(ev)}), ""});
    }

    // Waits `d`; false when the turn was stopped meanwhile.
    bool pauza(const std::string& conv, std::chrono::milliseconds d) {
        std::unique_lock<std::mutex> l(mu);
        // wait_for with a predicate returns true when the predicate holds. The negation is
        // therefore false when the agent stops, the conversation is gone or a stop was asked, and
        // true after the full wait.
        return !cv.wait_for(l, d, [&] {
            const auto it = conversatii.find(conv);
            return oprit || it == conversatii.end() || it->second.oprire;
        });
    }

    // Streams `text` in pieces of a few words.
    bool flux(const std::string& u, const std::string& conv, const char* tip,
              const std::string& text) {
        // Each piece runs up to just before the third following space. For example, "a b c d e"
        // gives "a b c" and then " d e". Searching from capat + 1 steps over the space the last
        // piece stopped at. Pieces are 5 ms apart, and the method returns false as soon as a pause
        // reports a stop.
        size_t i = 0;
        while (i < text.size()) {
            size_t capat = i;
            for (int cuvinte = 0; cuvinte < 3 && capat < text.size(); ++cuvinte) {
                capat = text.find(' ', capat + 1);
                if (capat == std::string::npos) capat = text.size();
            }
            eveniment(u, conv, {{"tip", tip}, {"text", text.substr(i, capat - i)}});
            i = capat;
            if (!pauza(conv, 5ms)) return false;
        }
        return true;
    }

    // Runs on its own thread and holds mu only while storing its results. The order is queue
    // events, an optional thinking stream, the script steps, a context line, storing the reply and
    // the tool results, persisting, and the closing events.
    void tura(uint64_t conexiune, std::string u, std::string conv, std::string text, bool gandire,
              std::string mod, size_t mesajeInainte) {
        json::array apeluri;
        std::vector<Mesaj> rezultate;
        std::string raspuns;
        bool oprita = false;
        std::string eroare;

        eveniment(u, conv, {{"tip", "coada"}, {"loc", 1}});
        // The queue position goes from 1 to 0 after a 10 ms pause. A stop during that pause skips
        // everything up to the storing step.
        oprita = !pauza(conv, 10ms);
        if (!oprita) eveniment(u, conv, {{"tip", "coada"}, {"loc", 0}});
        if (!oprita && gandire) {
            oprita = !flux(u, conv, "gandire", "Citesc mesajul și aleg ce pași fac.");
        }
        for (const Pas& p : oprita ? std::vector<Pas>{} : scenariu(text)) {
            if (p.fel == Pas::Asteapta) {
                oprita = !pauza(conv, std::chrono::milliseconds(p.ms));
            } else if (p.fel == Pas::Eroare) {
                // An error step ends the script. The reply gathered so far is still stored below.
                eroare = p.text.empty() ? "eroare cerută de mesaj" : p.text;
                break;
            } else if (p.fel == Pas::Unealta) {
                oprita = !unealta(conexiune, u, conv, mod, p, apeluri, rezultate, raspuns);
            } else {
                const std::string bucata = "Ai scris: " + p.text + "\n";
                oprita = !flux(u, conv, "text", bucata);
                raspuns += bucata;
            }
            if (oprita) break;
        }
        // The context line is sent only when the turn finished normally. mesajeInainte already
        // counts the user's message, so the first message reports "2 mesaje".
        if (!oprita && eroare.empty()) {
            eveniment(u, conv,
                      {{"tip", "context"},
                       {"text", "în context: " + std::to_string(mesajeInainte + 1) + " mesaje"}});
        }
        {
            std::lock_guard<std::mutex> l(mu);
            const auto it = conversatii.find(conv);
            // The conversation may have been deleted during the turn. The reply and the tool
            // results are then dropped.
            if (it != conversatii.end()) {
                Conversatie& c = it->second;
                // The assistant message takes its id before the tool results, so ids follow the
                // stored order.
                Mesaj m{idMesaj(), "assistant", raspuns, MomentUtc(),
                        apeluri.empty() ? json::value() : json::value(apeluri)};
                c.mesaje.push_back(std::move(m));
                for (auto& r : rezultate) {
                    r.id = idMesaj();
                    c.mesaje.push_back(std::move(r));
                }
                c.atinsa = MomentUtc();
                // Clearing ocupata lets Trimite accept the next message.
                c.ocupata = false;
                c.oprire = false;
            }
        }
        nucleu.Persista();
        if (oprita) eveniment(u, conv, {{"tip", "oprit"}});
        if (!eroare.empty()) eveniment(u, conv, {{"tip", "eroare"}, {"text", eroare}});
        // "inchis" is always the last event of a turn, whether the turn stopped, failed or
        // finished.
        eveniment(u, conv, {{"tip", "inchis"}});
        std::lock_guard<std::mutex> l(mu);
        // A thread cannot join itself. Its id is recorded so that a later stringeTure joins it,
        // even if the thread is still finishing its last statements.
        terminate.push_back(std::this_thread::get_id());
    }

    // Under `mu`.
    void stringeTure() {
        // An id that is no longer in ture, because Opreste already took and joined it, is skipped.
        for (const auto id : terminate) {
            const auto it = std::find_if(ture.begin(), ture.end(),
                                         [id](const std::thread& t) { return t.get_id() == id; });
            if (it == ture.end()) continue;
            it->join();
            ture.erase(it);
        }
        terminate.clear();
    }

    bool unealta(uint64_t conexiune, const std::string& u, const std::string& conv,
                 const std::string& mod, const Pas& p, json::array& apeluri,
                 std::vector<Mesaj>& rezultate, std::string& raspuns) {
        // The random call id links the assistant's call record to the tool message that answers
        // it.
        const std::string idApel = "apel_" + HexAleator(4);
        apeluri.push_back(json::object{
            {"id", idApel}, {"function", json::object{{"name", p.text}, {"arguments", p.arg}}}});
        eveniment(u, conv, {{"tip", "unealta"}, {"unealta", p.text}});
        CereUnealta c;
        c.Unealta = p.text;
        c.Arg = p.arg;
        c.ConvID = conv;
        // Approval is asked only in mode "aprobare". Mode "auto" runs the tool directly.
        c.CereAprobare = mod == "aprobare";
        c.Titlu = eticheta(p.text);
        Argumente citire(p.arg);
        // The target shown to the user is the path if there is one, otherwise the command.
        c.Tinta = citire.text("path");
        if (c.Tinta.empty()) c.Tinta = citire.text("command");
        // The connection that sent the message, else any other of the same user.
        auto r = serviciu.CereUnealtaClientului(conexiune, c, kTermenUnealta);
        // Each other connection of the user is tried in turn, skipping the sender. The first
        // success ends the search. If every try fails, the last error is kept.
        if (r.eroare) {
            for (const uint64_t alta : nucleu.ConexiunileLui(u)) {
                if (alta == conexiune) continue;
                r = serviciu.CereUnealtaClientului(alta, c, kTermenUnealta);
                if (!r.eroare) break;
            }
        }
        std::string text;
        // A failure, a refusal or the tool's output all become the text of a tool message.
        if (r.eroare) {
            text = "eroare: " + r.eroare.text();
        } else if (r.valoare.Respins) {
            text = "utilizatorul a refuzat";
        } else {
            text = r.valoare.Text;
        }
        eveniment(u, conv, {{"tip", "rezultat"}, {"unealta", p.text}, {"text", text}});
        rezultate.push_back(Mesaj{{}, "tool", text, MomentUtc(), json::object{{"id", idApel}}});
        const std::string bucata = "Unealta " + p.text + " a răspuns.\n";
        raspuns += bucata;
        // Returns false when the turn was stopped while the closing line was streamed.
        return flux(u, conv, "text", bucata);
    }
};

Agent::Agent(Serviciu& serviciu, Nucleu& nucleu) : s_(std::make_unique<Stare>(serviciu, nucleu)) {}

Agent::~Agent() {
    Opreste();
}

// Sets oprit so that pauses end and Trimite refuses new turns. The threads are swapped out under
// the lock but joined without it, because each turn needs mu to store its result and finish.
// terminate is cleared afterwards because every recorded thread has now been joined. A second call
// finds no threads to join.
void Agent::Opreste() {
    std::list<std::thread> ture;
    {
        std::lock_guard<std::mutex> l(s_->mu);
        s_->oprit = true;
        ture.swap(s_->ture);
    }
    s_->cv.notify_all();
    for (auto& t : ture) t.join();
    std::lock_guard<std::mutex> l(s_->mu);
    s_->terminate.clear();
}

// Unlike the public record, the export includes the owner and every message. The id counter is
// stored as int64.
json::value Agent::Exporta() const {
    std::lock_guard<std::mutex> l(s_->mu);
    json::array lista;
    for (const auto& [id, c] : s_->conversatii) {
        json::object o = inregistrare(c);
        o["utilizator"] = c.utilizator;
        json::array mesaje;
        for (const auto& m : c.mesaje) mesaje.push_back(inregistrare(m));
        o["mesaje"] = std::move(mesaje);
        lista.push_back(std::move(o));
    }
    return json::object{{"urmatorul_mesaj", static_cast<int64_t>(s_->urmatorulMesaj)},
                        {"conversatii", std::move(lista)}};
}

// Needs a top-level conversatii array and an int64 urmatorul_mesaj. Each conversation needs a bool
// gandire and a mesaje array, and each message must be an object. The new map is built in full
// before it replaces the current one under mu, so any rejected entry leaves the current state
// unchanged. When ids repeat, the later conversation wins.
Eroare Agent::Importa(const json::value& v) {
    const auto* o = v.if_object();
    const auto* lista = o ? o->if_contains("conversatii") : nullptr;
    const auto* urmatorul = o ? o->if_contains("urmatorul_mesaj") : nullptr;
    if (!lista || !lista->is_array() || !urmatorul || !urmatorul->is_int64()) {
        return Eroare::cu("conversațiile din starea salvată nu se pot citi");
    }
    std::map<std::string, Conversatie> noi;
    for (const auto& brut : lista->get_array()) {
        const auto* x = brut.if_object();
        const auto* gandire = x ? x->if_contains("gandire") : nullptr;
        const auto* mesaje = x ? x->if_contains("mesaje") : nullptr;
        if (!gandire || !gandire->is_bool() || !mesaje || !mesaje->is_array()) {
            return Eroare::cu("o conversație din starea salvată nu se poate citi");
        }
        Conversatie c;
        c.id = TextDin(*x, "id");
        c.utilizator = TextDin(*x, "utilizator");
        c.agent = TextDin(*x, "agent");
        c.titlu = TextDin(*x, "titlu");
        c.model = TextDin(*x, "model");
        c.mod = TextDin(*x, "mod");
        c.acces = TextDin(*x, "acces");
        c.gandire = gandire->get_bool();
        c.atinsa = TextDin(*x, "atinsa");
        for (const auto& bm : mesaje->get_array()) {
            const auto* m = bm.if_object();
            if (!m) return Eroare::cu("un mesaj din starea salvată nu se poate citi");
            const auto* unelte = m->if_contains("unelte");
            c.mesaje.push_back(Mesaj{TextDin(*m, "id"), TextDin(*m, "rol"), TextDin(*m, "text"),
                                     TextDin(*m, "creat"), unelte ? *unelte : json::value()});
        }
        noi[c.id] = std::move(c);
    }
    std::lock_guard<std::mutex> l(s_->mu);
    s_->conversatii = std::move(noi);
    s_->urmatorulMesaj = static_cast<uint64_t>(urmatorul->get_int64());
    return {};
}

// Every handler captures the raw Stare pointer, so handlers must not be called after the Agent is
// destroyed. cuUtilizator rejects calls that carry no user before the handler runs.
std::map<std::string, MetodaServer> Agent::Metode() {
    Stare* s = s_.get();
    std::map<std::string, MetodaServer> m;
    const auto cuUtilizator = [](auto f) -> MetodaServer {
        return [f](const ApelServer& a) -> Sau<std::string> {
            if (a.utilizator.empty()) return {{}, Eroare::cu(kNeconectat)};
            return f(a);
        };
    };
    const auto negasita = [](const std::string& id) -> Sau<std::string> {
        return {{}, Eroare::cu("conversația " + id + " nu există")};
    };

    // Lists the caller's conversations for one agent, "velmora" by default. They are sorted by
    // atinsa as text, newest first.
    m["Conversatii"] = cuUtilizator([s](const ApelServer& a) -> Sau<std::string> {
        Argumente g(a.arg);
        std::string agent = g.text("Agent");
        if (agent.empty()) agent = "velmora";
        std::vector<const Conversatie*> ale;
        std::lock_guard<std::mutex> l(s->mu);
        for (const auto& [id, c] : s->conversatii) {
            if (c.utilizator == a.utilizator && c.agent == agent) ale.push_back(&c);
        }
        std::sort(ale.begin(), ale.end(), [](auto* x, auto* y) { return x->atinsa > y->atinsa; });
        json::array r;
        for (const auto* c : ale) r.push_back(inregistrare(*c));
        return {json::serialize(r), {}};
    });
    // The id is "c" followed by random hex. The record is serialized before c is moved into the
    // map.
    m["ConversatieNoua"] = cuUtilizator([s](const ApelServer& a) -> Sau<std::string> {
        Argumente g(a.arg);
        Conversatie c;
        c.id = "c" + HexAleator(6);
        c.utilizator = a.utilizator;
        c.agent = g.text("Agent");
        if (c.agent.empty()) c.agent = "velmora";
        c.atinsa = MomentUtc();
        std::lock_guard<std::mutex> l(s->mu);
        const auto r = json::serialize(inregistrare(c));
        s->conversatii[c.id] = std::move(c);
        return {r, {}};
    });
    m["SchimbaConversatie"] = cuUtilizator([s, negasita](const ApelServer& a) -> Sau<std::string> {
        Argumente g(a.arg);
        // An empty field leaves its value unchanged. Mode and access are checked before the lock
        // is taken.
        const std::string id = g.text("ID"), titlu = g.text("Titlu"), model = g.text("Model"),
                          mod = g.text("Mod"), acces = g.text("Acces");
        if (g.eroare()) return {{}, g.eroare()};
        if (!mod.empty() && mod != "auto" && mod != "aprobare") {
            return {{}, Eroare::cu("modul trebuie să fie auto sau aprobare")};
        }
        if (!acces.empty() && acces != "citire" && acces != "scriere") {
            return {{}, Eroare::cu("accesul trebuie să fie citire sau scriere")};
        }
        std::lock_guard<std::mutex> l(s->mu);
        Conversatie* c = s->a(a, id);
        if (!c) return negasita(id);
        if (!titlu.empty()) c->titlu = titlu;
        if (!model.empty()) c->model = model;
        if (!mod.empty()) c->mod = mod;
        if (!acces.empty()) c->acces = acces;
        return {json::serialize(inregistrare(*c)), {}};
    });
    m["ComutaGandirea"] = cuUtilizator([s, negasita](const ApelServer& a) -> Sau<std::string> {
        Argumente g(a.arg);
        const std::string id = g.text("id");
        // Reads the lowercase key "id" and the flag "pornita". The new setting applies from the
        // next message, since a turn copies the flag when it starts.
        const bool pornita = g.logic("pornita");
        if (g.eroare()) return {{}, g.eroare()};
        std::lock_guard<std::mutex> l(s->mu);
        Conversatie* c = s->a(a, id);
        if (!c) return negasita(id);
        c->gandire = pornita;
        return {json::serialize(inregistrare(*c)), {}};
    });
    m["StergeConversatie"] = cuUtilizator([s, negasita](const ApelServer& a) -> Sau<std::string> {
        Argumente g(a.arg);
        const std::string id = g.text("ID");
        {
            std::lock_guard<std::mutex> l(s->mu);
            Conversatie* c = s->a(a, id);
            if (!c) return negasita(id);
            // A running turn sees the conversation gone and ends.
            s->conversatii.erase(id);
        }
        // Wakes a running turn so that its pause sees the conversation gone at once.
        s->cv.notify_all();
        return {};
    });
    m["Mesaje"] = cuUtilizator([s, negasita](const ApelServer& a) -> Sau<std::string> {
        Argumente g(a.arg);
        const std::string id = g.text("ID");
        std::lock_guard<std::mutex> l(s->mu);
        Conversatie* c = s->a(a, id);
        if (!c) return negasita(id);
        json::array r;
        for (const auto& mesaj : c->mesaje) r.push_back(inregistrare(mesaj));
        return {json::serialize(r), {}};
    });
    // Allows one turn per conversation at a time. Messages are refused once the agent is stopping.
    m["Trimite"] = cuUtilizator([s, negasita](const ApelServer& a) -> Sau<std::string> {
        Argumente g(a.arg);
        const std::string id = g.text("ID"), text = g.text("Text");
        if (g.eroare()) return {{}, g.eroare()};
        if (text.empty()) return {{}, Eroare::cu("mesajul este gol")};
        std::lock_guard<std::mutex> l(s->mu);
        if (s->oprit) return {{}, Eroare::cu("serviciul se oprește")};
        Conversatie* c = s->a(a, id);
        if (!c) return negasita(id);
        if (c->ocupata) return {{}, Eroare::cu("agentul lucrează deja în această conversație")};
        c->ocupata = true;
        c->oprire = false;
        c->atinsa = MomentUtc();
        if (c->mesaje.empty() && c->titlu == "Conversație nouă") {
            // The first message of an untouched conversation becomes its title: its first line,
            // cut to 40 bytes. For example, "Salut\nce faci" gives "Salut".
            c->titlu = text.substr(0, std::min<size_t>(text.find('\n'), 40));
        }
        // The user message is stored before the turn starts, so the captured size counts it.
        c->mesaje.push_back(Mesaj{s->idMesaj(), "user", text, MomentUtc(), nullptr});
        // Finished turns are joined before a new one is added, so ture does not keep growing.
        s->stringeTure();
        // Mode and thinking are copied at send time. Changes made during a turn apply only to the
        // next one.
        s->ture.emplace_back([s, conexiune = a.conexiune, u = a.utilizator, id, text,
                              gandire = c->gandire, mod = c->mod, n = c->mesaje.size()] {
            s->tura(conexiune, u, id, text, gandire, mod, n);
        });
        return {};
    });
    m["Opreste"] = cuUtilizator([s, negasita](const ApelServer& a) -> Sau<std::string> {
        Argumente g(a.arg);
        const std::string id = g.text("ID");
        {
            std::lock_guard<std::mutex> l(s->mu);
            Conversatie* c = s->a(a, id);
            if (!c) return negasita(id);
            // Only a busy conversation is flagged. The turn clears the flag when it stores its
            // result.
            if (c->ocupata) c->oprire = true;
        }
        s->cv.notify_all();
        return {};
    });
    return m;
}

}  // namespace velmora
