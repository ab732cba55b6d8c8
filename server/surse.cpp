/*
 * Keeps each signed-in user's sources in one in-memory list and serves them as remote methods to
 * list, add, edit, switch on or off and delete them. The list and the next-id counter sit in a
 * shared `Stare` behind one mutex. The handlers from `Metode` hold a raw pointer to that `Stare`,
 * so this object must outlive the map it returns. Adding a source keeps no file text, only a
 * fragment estimate taken from the text sizes. Every change sends the owner's connections a
 * "surse" event, and `Exporta`/`Importa` carry the list and the counter to and from the saved
 * state.
 */
#include "server/surse.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <mutex>
#include <vector>

#include "comun/plic.hpp"
#include "server/argumente.hpp"
#include "server/json_citire.hpp"
#include "server/moment.hpp"

namespace velmora {
namespace {

namespace json = boost::json;

// Returned by every method when nobody is signed in on the connection.
constexpr const char* kNeconectat = "nu ești conectat: trebuie să te conectezi";
// Roughly one chunk of text per fragment, as an indexer would cut it.
constexpr size_t kOctetiPeFragment = 1000;

// Trailing slashes are dropped before taking the last component, but a lone "/" is kept. For
// example, "/acasa/note/" gives "note", "/" gives "/", and "note" gives "note".
std::string ultimaParte(std::string cale) {
    while (cale.size() > 1 && cale.back() == '/') cale.pop_back();
    const auto p = cale.find_last_of('/');
    return p == std::string::npos || cale.size() == 1 ? cale : cale.substr(p + 1);
}

// `fragmente` is an estimate made at adding time, and `activa` decides whether the source counts
// in `Fragmente`.
struct Sursa {
    std::string id;
    std::string utilizator;
    std::string nume;
    std::string tip;
    std::string cale;
    std::string colectie;
    std::string descriere;
    std::string detalii;
    int64_t fragmente = 0;
    std::string indexata;
    bool activa = true;
};

// The owner is left out, because `Exporta` adds it only for the saved state. The state is always
// reported as "indexat".
json::object caJson(const Sursa& s) {
    return json::object{
        {"id", s.id},           {"nume", s.nume},           {"tip", s.tip},
        {"cale", s.cale},       {"colectie", s.colectie},   {"descriere", s.descriere},
        {"detalii", s.detalii}, {"fragmente", s.fragmente}, {"indexata", s.indexata},
        {"activa", s.activa},   {"stare", "indexat"}};
}

struct Continut {
    size_t fisiere = 0;
    int64_t fragmente = 0;
};

// "Fisiere": a list of {"cale","text"} objects, or null.
Sau<Continut> numara(const std::string& brut) {
    Continut c;
    if (brut.empty() || brut == "null") return {c, {}};
    boost::system::error_code ec;
    const json::value v = json::parse(brut, ec);
    if (ec || !v.is_array()) return {c, Eroare::cu("Fisiere trebuie să fie o listă")};
    for (const auto& f : v.get_array()) {
        const auto* o = f.if_object();
        const auto* cale = o ? o->if_contains("cale") : nullptr;
        const auto* text = o ? o->if_contains("text") : nullptr;
        if (!cale || !cale->is_string() || !text || !text->is_string()) {
            return {c, Eroare::cu("fiecare fișier trebuie să aibă „cale” și „text”")};
        }
        const size_t n = text->get_string().size();
        ++c.fisiere;
        c.fragmente += static_cast<int64_t>((n + kOctetiPeFragment - 1) / kOctetiPeFragment);
    }
    return {c, {}};
}

// A count of 0 also takes the plural form: "0 fișiere".
std::string detalii(size_t fisiere) {
    return fisiere == 1 ? "1 fișier" : std::to_string(fisiere) + " fișiere";
}

}  // namespace

struct Surse::Stare {
    explicit Stare(Serviciu& s) : serviciu(s) {}
    Serviciu& serviciu;
    mutable std::mutex mu;
    std::vector<Sursa> surse;  // in order of adding
    // Ids are "sursa-1", "sursa-2" and so on. The counter only grows and is saved with the list,
    // so a deleted id is not handed out again.
    uint64_t urmatoarea = 1;

    // The caller's source, under `mu`.
    Sursa* a(const std::string& utilizator, const std::string& id) {
        for (auto& s : surse) {
            if (s.id == id && s.utilizator == utilizator) return &s;
        }
        return nullptr;
    }

    // The event names no source and carries only its type.
    void anunta(const std::string& utilizator) {
        serviciu.TrimiteUtilizatorului(
            utilizator,
            Plic{"eveniment", "", ScrieEvenimentConv({"surse", R"({"tip":"surse"})"}), ""});
    }
};

Surse::Surse(Serviciu& serviciu) : s_(std::make_unique<Stare>(serviciu)) {}

Surse::~Surse() = default;

// Only the caller's active sources count. A switched-off source keeps its number but adds nothing.
int64_t Surse::Fragmente(const std::string& utilizator) const {
    std::lock_guard<std::mutex> l(s_->mu);
    int64_t total = 0;
    for (const auto& s : s_->surse) {
        if (s.utilizator == utilizator && s.activa) total += s.fragmente;
    }
    return total;
}

// Each entry carries its owner, and the counter is included, so `Importa` can restore both.
json::value Surse::Exporta() const {
    std::lock_guard<std::mutex> l(s_->mu);
    json::array lista;
    for (const auto& s : s_->surse) {
        json::object o = caJson(s);
        o["utilizator"] = s.utilizator;
        lista.push_back(std::move(o));
    }
    return json::object{{"urmatoarea", static_cast<int64_t>(s_->urmatoarea)},
                        {"surse", std::move(lista)}};
}

// Every entry is checked into a local vector before the lock is taken, so a bad entry returns an
// error and leaves the current list untouched. Only "fragmente" and "activa" must have exact
// types.
Eroare Surse::Importa(const json::value& v) {
    const auto* o = v.if_object();
    const auto* lista = o ? o->if_contains("surse") : nullptr;
    const auto* urmatoarea = o ? o->if_contains("urmatoarea") : nullptr;
    if (!lista || !lista->is_array() || !urmatoarea || !urmatoarea->is_int64()) {
        return Eroare::cu("sursele din starea salvată nu se pot citi");
    }
    std::vector<Sursa> noi;
    for (const auto& brut : lista->get_array()) {
        const auto* x = brut.if_object();
        const auto* fragmente = x ? x->if_contains("fragmente") : nullptr;
        const auto* activa = x ? x->if_contains("activa") : nullptr;
        if (!fragmente || !fragmente->is_int64() || !activa || !activa->is_bool()) {
            return Eroare::cu("o sursă din starea salvată nu se poate citi");
        }
        noi.push_back(Sursa{TextDin(*x, "id"), TextDin(*x, "utilizator"), TextDin(*x, "nume"),
                            TextDin(*x, "tip"), TextDin(*x, "cale"), TextDin(*x, "colectie"),
                            TextDin(*x, "descriere"), TextDin(*x, "detalii"),
                            fragmente->get_int64(), TextDin(*x, "indexata"), activa->get_bool()});
    }
    std::lock_guard<std::mutex> l(s_->mu);
    s_->surse = std::move(noi);
    s_->urmatoarea = static_cast<uint64_t>(urmatoarea->get_int64());
    return {};
}

std::map<std::string, MetodaServer> Surse::Metode() {
    Stare* st = s_.get();
    const auto necunoscuta = [](const std::string& id) {
        return Eroare::cu("sursă necunoscută: " + id);
    };
    // Every method needs a signed-in user; those that change something tell the user's
    // connections afterwards, outside the lock.
    const auto cuUtilizator = [](auto f) -> MetodaServer {
        return [f](const ApelServer& a) -> Sau<std::string> {
            if (a.utilizator.empty()) return {{}, Eroare::cu(kNeconectat)};
            return f(a);
        };
    };
    std::map<std::string, MetodaServer> m;
    // The caller's sources, in the order they were added.
    m["Surse"] = cuUtilizator([st](const ApelServer& a) -> Sau<std::string> {
        json::array r;
        std::lock_guard<std::mutex> l(st->mu);
        for (const auto& s : st->surse) {
            if (s.utilizator == a.utilizator) r.push_back(caJson(s));
        }
        return {json::serialize(r), {}};
    });
    m["AdaugaSursa"] = cuUtilizator([st](const ApelServer& a) -> Sau<std::string> {
        Argumente g(a.arg);
        Sursa s;
        s.utilizator = a.utilizator;
        s.nume = g.text("Nume");
        s.tip = g.text("Tip");
        s.cale = g.text("Cale");
        s.colectie = g.text("Colectie");
        s.descriere = g.text("Descriere");
        const std::string fisiere = g.brut("Fisiere");
        if (g.eroare()) return {{}, g.eroare()};
        // A path is required; the name, collection and type fall back to defaults taken from it or
        // fixed here.
        if (s.cale.empty()) return {{}, Eroare::cu("calea sursei lipsește")};
        const auto c = numara(fisiere);
        if (c.eroare) return {{}, c.eroare};
        if (s.nume.empty()) s.nume = ultimaParte(s.cale);
        if (s.colectie.empty()) s.colectie = "Toate sursele";
        if (s.tip.empty()) s.tip = "folder";
        s.detalii = detalii(c.valoare.fisiere);
        s.fragmente = c.valoare.fragmente;
        s.indexata = MomentUtc();
        std::string raspuns;
        {
            std::lock_guard<std::mutex> l(st->mu);
            // The id is taken and the counter advanced under the lock, so concurrent adds get
            // distinct ids. The answer is serialized before `s` is moved into the list.
            s.id = "sursa-" + std::to_string(st->urmatoarea++);
            raspuns = json::serialize(caJson(s));
            st->surse.push_back(std::move(s));
        }
        st->anunta(a.utilizator);
        return {raspuns, {}};
    });
    m["SchimbaSursa"] = cuUtilizator([st, necunoscuta](const ApelServer& a) -> Sau<std::string> {
        Argumente g(a.arg);
        const std::string id = g.text("ID");
        const std::string nume = g.text("Nume");
        const std::string descriere = g.text("Descriere");
        if (g.eroare()) return {{}, g.eroare()};
        std::string raspuns;
        {
            std::lock_guard<std::mutex> l(st->mu);
            Sursa* s = st->a(a.utilizator, id);
            if (!s) return {{}, necunoscuta(id)};
            // The page edits only the description; an empty name keeps the one there is.
            if (!nume.empty()) s->nume = nume;
            // The description is always replaced, even by an empty one.
            s->descriere = descriere;
            raspuns = json::serialize(caJson(*s));
        }
        st->anunta(a.utilizator);
        return {raspuns, {}};
    });
    m["ComutaSursa"] = cuUtilizator([st, necunoscuta](const ApelServer& a) -> Sau<std::string> {
        Argumente g(a.arg);
        // This method takes lowercase keys, unlike the "ID" of its neighbours.
        const std::string id = g.text("id");
        const bool activa = g.logic("activa");
        if (g.eroare()) return {{}, g.eroare()};
        std::string raspuns;
        {
            std::lock_guard<std::mutex> l(st->mu);
            Sursa* s = st->a(a.utilizator, id);
            if (!s) return {{}, necunoscuta(id)};
            s->activa = activa;
            raspuns = json::serialize(caJson(*s));
        }
        st->anunta(a.utilizator);
        return {raspuns, {}};
    });
    m["StergeSursa"] = cuUtilizator([st, necunoscuta](const ApelServer& a) -> Sau<std::string> {
        Argumente g(a.arg);
        const std::string id = g.text("ID");
        if (g.eroare()) return {{}, g.eroare()};
        {
            std::lock_guard<std::mutex> l(st->mu);
            Sursa* s = st->a(a.utilizator, id);
            if (!s) return {{}, necunoscuta(id)};
            // Turns the pointer into an index. Erasing keeps the rest in their order. The method
            // answers with no data.
            st->surse.erase(st->surse.begin() + (s - st->surse.data()));
        }
        st->anunta(a.utilizator);
        return {};
    });
    return m;
}

}  // namespace velmora
