// Account and session operations.
#include <boost/json/serialize.hpp>

#include "client/aplicatie/apel_json.hpp"
#include "client/aplicatie/app.hpp"
#include "client/baza/text.hpp"

namespace velmora {
namespace {

// Turns a missing decoded value into an empty JSON object, so the page gets an object rather than
// nothing.
json::value sauObiectGol(const std::optional<json::value>& v) {
    return v ? *v : json::value(json::object{});
}

// Takes the reply by value so that callers can move it in. An error yields a default value paired
// with the error.
Sau<json::value> obiectSiEroare(RaspunsDecodat r) {
    if (r.eroare) return {{}, r.eroare};
    return {sauObiectGol(r.valoare), {}};
}

// A missing key and a non-string value both yield an empty string, so a reply without "jeton"
// stores an empty token.
std::string textDin(const json::object& o, std::string_view cheie) {
    const auto* v = o.if_contains(cheie);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

}  // namespace

// Never reports the failure as an error. It builds a disconnected state that carries the error
// text, an empty model list and the address of the active link, so the page always receives a
// state object.
json::value App::StareaCurenta() {
    auto r = CheamaSiDecodeaza(*leg_, "StareaCurenta", "", Forma::Obiect);
    if (!r.eroare) return sauObiectGol(r.valoare);
    return json::object{{"stare", "deconectat"},
                        {"mesaj", r.eroare.text()},
                        {"modele", json::array{}},
                        {"server", leg_->Activa()},
                        {"nume_afisat", "Velmora-Beta2.4"}};
}

Sau<json::value> App::Poarta() {
    return obiectSiEroare(CheamaSiDecodeaza(*leg_, "Poarta", "", Forma::Obiect));
}

Sau<json::value> App::Autentifica(const std::string& utilizator, const std::string& parola) {
    auto r = CheamaSiDecodeaza(*leg_, "Autentifica",
                               ArgumentText({{"Utilizator", utilizator}, {"Parola", parola}}),
                               Forma::Obiect);
    // Must run before the move on the next line, because it reads the value that is then handed
    // away.
    retineSesiunea(r);
    return obiectSiEroare(std::move(r));
}

Sau<json::value> App::Inregistreaza(const std::string& nume, const std::string& utilizator,
                                    const std::string& parola, const std::string& cineSunt,
                                    const std::string& ceFac, const std::string& reguli) {
    auto r = CheamaSiDecodeaza(*leg_, "Inregistreaza",
                               ArgumentText({{"Nume", nume},
                                             {"Utilizator", utilizator},
                                             {"Parola", parola},
                                             {"CineSunt", cineSunt},
                                             {"CeFac", ceFac},
                                             {"Reguli", reguli}}),
                               Forma::Obiect);
    retineSesiunea(r);
    return obiectSiEroare(std::move(r));
}

// Only a successful reply that has a value changes anything. get_object is called unchecked, so
// the decoded value must be a JSON object.
void App::retineSesiunea(const RaspunsDecodat& raspuns) {
    if (raspuns.eroare || !raspuns.valoare) return;
    const auto& o = raspuns.valoare->get_object();
    const std::string jeton = textDin(o, "jeton");
    const std::string utilizator = textDin(o, "utilizator");
    {
        // The token and the account change together under mu_, so code that reads them under the
        // same lock never sees one without the other.
        std::lock_guard<std::mutex> l(mu_);
        jeton_ = jeton;
        cont_ = utilizator;
    }
    // The session is saved and gataReatasarea is called only after the lock is released. The save
    // happens first.
    sesiune_.salveazaSesiunea(utilizator, jeton);
    gataReatasarea();
}

// The result of the server call is ignored. The saved session and all local state are cleared even
// if the call failed.
void App::Deconecteaza() {
    leg_->Cheama("Deconecteaza");
    sesiune_.uitaSesiuneaSalvata();
    std::lock_guard<std::mutex> l(mu_);
    jeton_.clear();
    cont_.clear();
    moduri_.clear();
    permise_.clear();
}

Eroare App::SchimbaParola(const std::string& veche, const std::string& noua) {
    return leg_->Cheama("SchimbaParola", ArgumentText({{"Veche", veche}, {"Noua", noua}})).eroare;
}

json::value App::Profil() {
    auto r = CheamaSiDecodeaza(*leg_, "Profil", "", Forma::Obiect);
    // A failed or empty reply becomes {"gata": false} rather than an error.
    if (r.eroare || !r.valoare) return json::object{{"gata", false}};
    return *r.valoare;
}

Sau<json::value> App::SalveazaProfil(const std::string& nume, const std::string& cineSunt,
                                     const std::string& ceFac, const std::string& reguli) {
    auto r = CheamaSiDecodeaza(
        *leg_, "SalveazaProfil",
        ArgumentText({{"Nume", nume}, {"CineSunt", cineSunt}, {"CeFac", ceFac}, {"Reguli", reguli}}),
        Forma::Obiect);
    return obiectSiEroare(std::move(r));
}

json::value App::Setari() {
    auto r = CheamaSiDecodeaza(*leg_, "Setari", "", Forma::HartaDeText);
    // Failure is reported as a JSON null, not as an error.
    if (r.eroare || !r.valoare) return nullptr;
    return *r.valoare;
}

json::value App::SalveazaSetari(const json::object& setari) {
    // The settings object itself is the whole argument text; it is not wrapped through
    // ArgumentText.
    auto r = CheamaSiDecodeaza(*leg_, "SalveazaSetari", json::serialize(setari),
                               Forma::HartaDeText);
    if (r.eroare || !r.valoare) return nullptr;
    return *r.valoare;
}

void App::DeschideLink(const std::string& adresa) {
    const std::string_view a = taieSpatii(adresa);
    if (a.rfind("http://", 0) != 0 && a.rfind("https://", 0) != 0) return;
    // Nothing is opened while no shell is attached to ctx_.
    if (Coaja* c = ctx_.load()) c->DeschideUrl(std::string(a));
}

Eroare App::Opreste(const std::string& id) {
    return leg_->Cheama("Opreste", ArgumentText({{"ID", id}})).eroare;
}

}  // namespace velmora
