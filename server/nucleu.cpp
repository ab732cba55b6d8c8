/*
 * Routes named remote calls to handlers and keeps the state file in step with them. The
 * constructor fills one method table from the account handlers, then from the Agent's and Surse's
 * tables, with later names replacing earlier ones. Executa finds a handler under mu_, runs it
 * unlocked, then calls Persista. Each connection is bound to a user and token by Inregistreaza,
 * Autentifica or Reataseaza, and unbound on logout, on close or when its token has expired. The
 * file joins accounts, conversations, sources and settings in one JSON object and is rewritten
 * atomically only when that text changes.
 */
#include "server/nucleu.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "comun/json_brut.hpp"
#include "server/agent.hpp"
#include "server/argumente.hpp"
#include "server/surse.hpp"

namespace velmora {
namespace {

namespace json = boost::json;

// Error for handlers that need a logged-in caller, that is an ApelServer whose utilizator is
// empty.
constexpr const char* kNeconectat = "nu ești conectat: trebuie să te conectezi";

std::string jetonSiUtilizator(const std::string& jeton, const std::string& utilizator) {
    return json::serialize(json::object{{"jeton", jeton}, {"utilizator", utilizator}});
}

// "gata" turns true once the profile has a display name; a missing profile serializes as empty
// fields with gata false.
std::string profilJson(const std::string& utilizator, const Profil& p) {
    return json::serialize(json::object{{"gata", !p.nume.empty()},
                                        {"nume", p.nume},
                                        {"utilizator", utilizator},
                                        {"cine_sunt", p.cineSunt},
                                        {"ce_fac", p.ceFac},
                                        {"reguli", p.reguli}});
}

// Writes `text` beside `cale`, flushes it to disk and renames it over `cale`: a reader (or a
// restart after a crash) sees the old state or the new one, never half of one. The file holds
// password hashes, so only its owner may read it.
Eroare scrieAtomic(const std::string& cale, const std::string& text) {
    // Four random bytes give an eight-hex-digit suffix; O_EXCL makes a name collision fail instead
    // of writing into an existing file.
    const std::string temporar = cale + ".tmp-" + HexAleator(4);
    const int fd = ::open(temporar.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return Eroare::cu("nu pot scrie " + temporar);
    // write may accept less than asked, so the loop resumes at the offset reached; it gives up on
    // an error or a zero return.
    size_t scris = 0;
    while (scris < text.size()) {
        const ssize_t n = ::write(fd, text.data() + scris, text.size() - scris);
        if (n <= 0) break;
        scris += static_cast<size_t>(n);
    }
    // fsync comes before rename so that the renamed file holds the data after a crash; the
    // descriptor is closed either way.
    const bool bun = scris == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    // On any failure the temporary file is removed and the target keeps its old contents.
    if (!bun || std::rename(temporar.c_str(), cale.c_str()) != 0) {
        std::remove(temporar.c_str());
        return Eroare::cu("nu pot scrie " + cale);
    }
    return {};
}

}  // namespace

// Account methods go in first, then the Agent's, then the Surse's, so a name defined twice gets
// the last table's handler.
Nucleu::Nucleu(Serviciu& serviciu) : serviciu_(serviciu) {
    metodeCont();
    agent_ = std::make_unique<Agent>(serviciu_, *this);
    for (auto& [nume, metoda] : agent_->Metode()) metode_[nume] = std::move(metoda);
    surse_ = std::make_unique<Surse>(serviciu_);
    for (auto& [nume, metoda] : surse_->Metode()) metode_[nume] = std::move(metoda);
}

Nucleu::~Nucleu() = default;

// mu_ guards the table because Executa reads it under the same lock.
void Nucleu::InregistreazaMetoda(const std::string& nume, MetodaServer metoda) {
    std::lock_guard<std::mutex> l(mu_);
    metode_[nume] = std::move(metoda);
}

// The handler is copied out and run without mu_, so a handler may take mu_ itself, as Deconecteaza
// and Setari do. Persista follows every call, failed or not.
Sau<std::string> Nucleu::Executa(const ApelServer& apel) {
    MetodaServer m;
    {
        std::lock_guard<std::mutex> l(mu_);
        const auto it = metode_.find(apel.metoda);
        if (it != metode_.end()) m = it->second;
    }
    if (!m) return {{}, Eroare::cu("metodă necunoscută: " + apel.metoda)};
    auto r = m(apel);
    Persista();
    return r;
}

bool Nucleu::SesiuneExpirata(uint64_t conexiune) {
    std::string jeton;
    {
        std::lock_guard<std::mutex> l(mu_);
        const auto it = conexiuni_.find(conexiune);
        // An unbound connection, or one bound without a token, is reported as not expired.
        if (it == conexiuni_.end() || it->second.jeton.empty()) return false;
        jeton = it->second.jeton;
    }
    // Conturi is asked without mu_ held; the token is compared again before erasing, so a
    // connection rebound to a new token meanwhile keeps its new binding.
    if (conturi_.Sesiune(jeton)) return false;
    std::lock_guard<std::mutex> l(mu_);
    const auto it = conexiuni_.find(conexiune);
    if (it != conexiuni_.end() && it->second.jeton == jeton) conexiuni_.erase(it);
    return true;
}

Eroare Nucleu::FolosesteFisierulDeStare(const std::string& fisier) {
    // A missing file is not an error: the service starts empty, and the scrie at the end creates
    // the file.
    std::ifstream in(fisier, std::ios::binary);
    if (in) {
        std::stringstream ss;
        ss << in.rdbuf();
        boost::system::error_code ec;
        const json::value v = json::parse(ss.str(), ec);
        const auto* o = v.if_object();
        if (ec || !o) return Eroare::cu("starea din " + fisier + " nu este un obiect JSON");
        const json::value gol;
        // A missing section is passed as a JSON null; Conturi::Importa and the settings check both
        // reject null.
        const auto parte = [&](const char* cheie) -> const json::value& {
            const auto* p = o->if_contains(cheie);
            return p ? *p : gol;
        };
        // Parts load in order and the first error stops loading, so parts imported before a
        // failing one have already replaced the live state.
        if (auto e = conturi_.Importa(parte("conturi"))) return e;
        if (auto e = agent_->Importa(parte("conversatii"))) return e;
        if (auto e = surse_->Importa(parte("surse"))) return e;
        const auto* setari = parte("setari").if_object();
        if (!setari) return Eroare::cu("setările din starea salvată nu se pot citi");
        std::lock_guard<std::mutex> l(mu_);
        setari_.clear();
        for (const auto& [k, val] : *setari) {
            // Settings values that are not text are dropped, not rejected.
            if (val.is_string()) setari_[std::string(k)] = std::string(val.get_string());
        }
    }
    {
        std::lock_guard<std::mutex> l(muFisier_);
        // fisier_ is guarded by muFisier_, which scrie holds for its whole run.
        fisier_ = fisier;
    }
    // A file that cannot be written would lose every change: say so at start.
    return scrie();
}

void Nucleu::Persista() {
    scrie();
}

Eroare Nucleu::scrie() {
    // Holding muFisier_ throughout keeps two writes from interleaving their files or their update
    // of scris_; mu_ is taken only to copy the settings.
    std::lock_guard<std::mutex> scriere(muFisier_);
    if (fisier_.empty()) return {};
    json::object setari;
    {
        std::lock_guard<std::mutex> l(mu_);
        for (const auto& [k, v] : setari_) setari[k] = v;
    }
    const std::string text = json::serialize(json::object{{"conturi", conturi_.Exporta()},
                                                          {"conversatii", agent_->Exporta()},
                                                          {"surse", surse_->Exporta()},
                                                          {"setari", std::move(setari)}});
    // scris_ is the last text written, so a call that changed nothing, such as StareaCurenta,
    // costs a serialize but no disk write.
    if (text == scris_) return {};
    // A failed write is tried again at the next change; the service keeps working from memory.
    Eroare e = scrieAtomic(fisier_, text);
    // On failure scris_ stays as it was, so the next call sees a difference and writes again.
    if (!e) scris_ = text;
    return e;
}

std::string Nucleu::UtilizatorConexiunii(uint64_t conexiune) const {
    std::lock_guard<std::mutex> l(mu_);
    const auto it = conexiuni_.find(conexiune);
    return it == conexiuni_.end() ? std::string() : it->second.utilizator;
}

// One user may have several connections; all are returned, found by a scan over every binding.
std::vector<uint64_t> Nucleu::ConexiunileLui(const std::string& utilizator) const {
    std::vector<uint64_t> r;
    std::lock_guard<std::mutex> l(mu_);
    for (const auto& [id, legare] : conexiuni_) {
        if (legare.utilizator == utilizator) r.push_back(id);
    }
    return r;
}

void Nucleu::ConexiuneInchisa(uint64_t conexiune) {
    std::lock_guard<std::mutex> l(mu_);
    conexiuni_.erase(conexiune);
}

void Nucleu::Opreste() {
    agent_->Opreste();
}

// emplace keeps an existing "server" setting, so one loaded from the file or saved by the client
// wins, while adresa_ is always updated.
void Nucleu::SeteazaAdresa(const std::string& adresa) {
    std::lock_guard<std::mutex> l(mu_);
    adresa_ = adresa;
    setari_.emplace("server", adresa);
}

void Nucleu::leaga(uint64_t conexiune, const std::string& utilizator, const std::string& jeton) {
    std::lock_guard<std::mutex> l(mu_);
    // Logging in again on the same connection replaces its binding; the earlier token stays valid
    // in Conturi.
    conexiuni_[conexiune] = Legare{utilizator, jeton};
}

// Only "server" and "fragmente" vary; the other fields are fixed values.
Sau<std::string> Nucleu::stareaCurenta(const std::string& utilizator) const {
    json::array agenti;
    agenti.push_back(json::object{{"id", "velmora"},
                                  {"nume", "Velmora"},
                                  {"descriere", "agentul de probă al serviciului local"},
                                  {"disponibil", true}});
    std::string server;
    {
        std::lock_guard<std::mutex> l(mu_);
        server = adresa_;
    }
    return {json::serialize(json::object{{"stare", "conectat"},
                                         {"server", server},
                                         {"mesaj", ""},
                                         {"fragmente", surse_->Fragmente(utilizator)},
                                         {"nume_afisat", "Velmora-Beta2.4"},
                                         {"agenti", std::move(agenti)},
                                         {"in_coada", 0},
                                         {"modele", json::array{"velmora-demo"}}}),
            {}};
}

void Nucleu::metodeCont() {
    auto& m = metode_;
    // Needs no session, so a client can learn before logging in whether any account exists.
    m["Poarta"] = [this](const ApelServer&) -> Sau<std::string> {
        return {json::serialize(json::object{{"are_conturi", conturi_.AreConturi()}}), {}};
    };
    m["Inregistreaza"] = [this](const ApelServer& a) -> Sau<std::string> {
        // Every field is read before g.eroare() is checked, which holds the first key whose value
        // had the wrong type.
        Argumente g(a.arg);
        const std::string utilizator = g.text("Utilizator");
        Profil p{g.text("Nume"), g.text("CineSunt"), g.text("CeFac"), g.text("Reguli")};
        if (g.eroare()) return {{}, g.eroare()};
        auto jeton = conturi_.Inregistreaza(utilizator, g.text("Parola"), p);
        if (jeton.eroare) return {{}, jeton.eroare};
        // Binds the calling connection at once, so UtilizatorConexiunii reports this user for it.
        leaga(a.conexiune, utilizator, jeton.valoare);
        return {jetonSiUtilizator(jeton.valoare, utilizator), {}};
    };
    m["Autentifica"] = [this](const ApelServer& a) -> Sau<std::string> {
        Argumente g(a.arg);
        const std::string utilizator = g.text("Utilizator");
        const std::string parola = g.text("Parola");
        if (g.eroare()) return {{}, g.eroare()};
        auto jeton = conturi_.Autentifica(utilizator, parola);
        if (jeton.eroare) return {{}, jeton.eroare};
        leaga(a.conexiune, utilizator, jeton.valoare);
        return {jetonSiUtilizator(jeton.valoare, utilizator), {}};
    };
    m["Reataseaza"] = [this](const ApelServer& a) -> Sau<std::string> {
        Argumente g(a.arg);
        const std::string jeton = g.text("Jeton");
        // Reuses a live token on this connection without a password; no new token is created.
        const auto utilizator = conturi_.Sesiune(jeton);
        if (!utilizator) {
            return {
                {},
                Eroare::cu("sesiune necunoscută sau expirată: trebuie să te conectezi din nou")};
        }
        leaga(a.conexiune, *utilizator, jeton);
        return {"{}", {}};
    };
    m["Deconecteaza"] = [this](const ApelServer& a) -> Sau<std::string> {
        // The binding and the session are removed under separate locks; a connection with no
        // binding still gets a successful empty reply.
        std::string jeton;
        {
            std::lock_guard<std::mutex> l(mu_);
            const auto it = conexiuni_.find(a.conexiune);
            if (it != conexiuni_.end()) {
                jeton = it->second.jeton;
                conexiuni_.erase(it);
            }
        }
        if (!jeton.empty()) conturi_.Deconecteaza(jeton);
        return {};
    };
    m["StareaCurenta"] = [this](const ApelServer& a) { return stareaCurenta(a.utilizator); };
    m["Profil"] = [this](const ApelServer& a) -> Sau<std::string> {
        if (a.utilizator.empty()) return {{}, Eroare::cu(kNeconectat)};
        const auto p = conturi_.CitesteProfil(a.utilizator);
        // A logged-in user whose account is gone gets an empty profile rather than an error.
        return {profilJson(a.utilizator, p.value_or(Profil{})), {}};
    };
    m["SalveazaProfil"] = [this](const ApelServer& a) -> Sau<std::string> {
        if (a.utilizator.empty()) return {{}, Eroare::cu(kNeconectat)};
        Argumente g(a.arg);
        // Saving replaces all four fields with the values sent.
        Profil p{g.text("Nume"), g.text("CineSunt"), g.text("CeFac"), g.text("Reguli")};
        if (g.eroare()) return {{}, g.eroare()};
        conturi_.SalveazaProfil(a.utilizator, p);
        return {profilJson(a.utilizator, p), {}};
    };
    m["SchimbaParola"] = [this](const ApelServer& a) -> Sau<std::string> {
        if (a.utilizator.empty()) return {{}, Eroare::cu(kNeconectat)};
        Argumente g(a.arg);
        const std::string veche = g.text("Veche");
        const std::string noua = g.text("Noua");
        if (g.eroare()) return {{}, g.eroare()};
        // Success comes back as an empty reply; errors from Conturi are passed on unchanged.
        return {{}, conturi_.SchimbaParola(a.utilizator, veche, noua)};
    };
    m["Setari"] = [this](const ApelServer&) -> Sau<std::string> {
        std::lock_guard<std::mutex> l(mu_);
        json::object o;
        for (const auto& [k, v] : setari_) o[k] = v;
        return {json::serialize(o), {}};
    };
    m["SalveazaSetari"] = [this](const ApelServer& a) -> Sau<std::string> {
        const std::string arg = a.arg.empty() ? "{}" : a.arg;  // the reader refers into it
        const auto o = ObiectBrut::Citeste(arg);
        if (o.eroare) return {{}, Eroare::cu("setările trebuie să fie un obiect")};
        // Every value is decoded before any is stored, so one value that is not text rejects the
        // whole call and changes nothing.
        std::map<std::string, std::string> noi;
        for (const auto& membru : o.valoare.membri()) {
            auto text = DecodeazaText(membru.valoare);
            if (!text) return {{}, Eroare::cu("setarea " + membru.cheie + " nu este text")};
            noi[membru.cheie] = std::move(*text);
        }
        std::lock_guard<std::mutex> l(mu_);
        // Merges: keys that were not sent keep their values, and the reply is the whole merged
        // set.
        for (auto& [k, v] : noi) setari_[k] = std::move(v);
        json::object r;
        for (const auto& [k, v] : setari_) r[k] = v;
        return {json::serialize(r), {}};
    };
}

}  // namespace velmora
