// Knowledge sources: the client reads the documents, the service keeps them.
#include "client/aplicatie/apel_json.hpp"
#include "client/aplicatie/app.hpp"
#include "client/baza/extinde.hpp"
#include "client/unelte/citeste_folder.hpp"

namespace velmora {
namespace {

// Every source re-added by a reindex gets this collection. It is also used when a listed source
// has no collection of its own.
constexpr const char* kToateSursele = "Toate sursele";

// Returns "" when the key is missing or not a string, so a partial record from the service still
// yields usable fields.
std::string textDin(const json::object& o, std::string_view cheie) {
    const auto* v = o.if_contains(cheie);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

// The "AdaugaSursa" argument: five texts, then the raw list of files.
std::string argumentAdauga(const std::string& nume, const std::string& tip, const std::string& cale,
                           const std::string& colectie, const std::string& descriere,
                           const std::string& fisiere) {
    std::string arg = ArgumentText({{"Nume", nume},
                                    {"Tip", tip},
                                    {"Cale", cale},
                                    {"Colectie", colectie},
                                    {"Descriere", descriere}});
    // Dropping the closing brace of ArgumentText's object lets the raw file list be appended
    // without escaping. For example, ...,"Descriere":"d"} becomes
    // ...,"Descriere":"d","Fisiere":[...]}, or "Fisiere":null when nothing was read.
    arg.pop_back();
    return arg + ",\"Fisiere\":" + fisiere + "}";
}

Sau<json::value> obiectSiEroare(const RaspunsDecodat& r) {
    if (r.eroare) return {{}, r.eroare};
    // A successful call with no value gives the page an empty object rather than null.
    return {r.valoare ? *r.valoare : json::value(json::object{}), {}};
}

}  // namespace

json::value App::Surse() {
    const auto r = CheamaSiDecodeaza(*leg_, "Surse", "", Forma::ListaDeObiecte);
    // A failed call, or one with no value, gives an empty list, so the page never sees an error
    // from listing.
    if (r.eroare || !r.valoare) return json::array{};
    return *r.valoare;
}

Sau<json::value> App::AdaugaSursa(const std::string& nume, const std::string& tip,
                                  const std::string& cale, const std::string& colectie,
                                  const std::string& descriere) {
    // The folder is read on the client. cale itself is sent exactly as given; the tests show
    // "~/kb" going out unexpanded.
    const std::string fisiere = ScrieFisiereIndexate(CitesteFolder(cale));
    return obiectSiEroare(CheamaSiDecodeaza(
        *leg_, "AdaugaSursa", argumentAdauga(nume, tip, cale, colectie, descriere, fisiere),
        Forma::Obiect));
}

Eroare App::ReindexeazaSursa(const std::string& id) {
    const json::value surse = Surse();
    const json::object* sursa = nullptr;
    // Looks up id in the current listing. Entries without a string "id" never match, so {"id":7}
    // does not match "7".
    for (const auto& s : surse.get_array()) {
        const auto* o = s.if_object();
        const auto* v = o ? o->if_contains("id") : nullptr;
        if (v && v->is_string() && v->get_string() == id) {
            sursa = o;
            break;
        }
    }
    // An id that is not listed, whether unknown or belonging to another user, returns no error and
    // sends nothing more.
    if (!sursa) return {};
    const std::string cale = textDin(*sursa, "cale");
    const std::string nume = textDin(*sursa, "nume");
    const std::string descriere = textDin(*sursa, "descriere");
    // The documents are read before the old source is removed, so a slow read never leaves the
    // service without it; the calls the service sees are the same.
    const std::string fisiere = ScrieFisiereIndexate(CitesteFolder(cale));
    // The delete's result is ignored; the add is sent either way.
    leg_->Cheama("StergeSursa", ArgumentText({{"ID", id}}));
    // The source is always re-added as a folder in kToateSursele, whatever type and collection it
    // had, and the service gives it a new id.
    const Eroare e = leg_->Cheama("AdaugaSursa", argumentAdauga(nume, "folder", cale, kToateSursele,
                                                                descriere, fisiere))
                         .eroare;
    if (!e) return {};
    // The old source is gone: put it back as it was listed, so a failed reindex loses nothing.
    const std::string tip = textDin(*sursa, "tip");
    const std::string colectie = textDin(*sursa, "colectie");
    const Eroare refacere =
        leg_->Cheama("AdaugaSursa", argumentAdauga(nume, tip.empty() ? "folder" : tip, cale,
                                                   colectie.empty() ? kToateSursele : colectie,
                                                   descriere, fisiere))
            .eroare;
    // Even when the restore succeeds, the caller still gets the first add's error.
    if (!refacere) return e;
    return Eroare::cu(e.text() + " (sursa veche nu a putut fi readăugată: " + refacere.text() +
                      ")");
}

Eroare App::SchimbaSursa(const std::string& id, const std::string& nume,
                         const std::string& descriere) {
    return leg_
        ->Cheama("SchimbaSursa",
                 ArgumentText({{"ID", id}, {"Nume", nume}, {"Descriere", descriere}}))
        .eroare;
}

Eroare App::ComutaSursa(const std::string& id, bool activa) {
    // This uses the same brace trick to append a JSON boolean. The keys here are lowercase "id"
    // and "activa", unlike "ID" in the other calls.
    std::string arg = ArgumentText({{"id", id}});
    arg.pop_back();
    arg += activa ? ",\"activa\":true}" : ",\"activa\":false}";
    return leg_->Cheama("ComutaSursa", arg).eroare;
}

Eroare App::StergeSursa(const std::string& id) {
    return leg_->Cheama("StergeSursa", ArgumentText({{"ID", id}})).eroare;
}

Sau<std::string> App::AlegeFisier() {
    Coaja* c = ctx_.load();
    // Before Pornire, or after Pornire(nullptr), there is no shell, and the dialog returns this
    // error instead.
    if (!c) return {{}, Eroare::cu("fereastra nu este pornită")};
    return c->AlegeFisier("Alege un fișier pentru knowledge base");
}

Sau<std::string> App::AlegeFolder() {
    Coaja* c = ctx_.load();
    if (!c) return {{}, Eroare::cu("fereastra nu este pornită")};
    return c->AlegeFolder("Alege un folder pentru knowledge base");
}

void App::DeschideInEditor(const std::string& cale) {
    if (Coaja* c = ctx_.load()) c->DeschideUrl("file://" + extinde(cale));
}

}  // namespace velmora
