// Conversation operations. The client keeps one thing of a conversation: its access mode.
#include "client/aplicatie/apel_json.hpp"
#include "client/aplicatie/app.hpp"

namespace velmora {
namespace {

// The reply is taken by const reference because callers also pass its value to retineMod.
Sau<json::value> obiectSiEroare(const RaspunsDecodat& r) {
    if (r.eroare) return {{}, r.eroare};
    return {r.valoare ? *r.valoare : json::value(json::object{}), {}};
}

// For lists, failure and an empty result look the same to the page: an empty array.
json::value listaSauGoala(const RaspunsDecodat& r) {
    if (r.eroare || !r.valoare) return json::array{};
    return *r.valoare;
}

}  // namespace

json::value App::Conversatii(const std::string& agent) {
    const auto r =
        CheamaSiDecodeaza(*leg_, "Conversatii", ArgumentText({{"Agent", agent}}),
                          Forma::ListaDeObiecte);
    json::value lista = listaSauGoala(r);
    // mu_ is held across the whole loop, so the modes from one listing are recorded together. The
    // FaraBlocare variant is used because the lock is already held. On failure the loop runs over
    // the empty array.
    std::lock_guard<std::mutex> l(mu_);
    for (const auto& c : lista.get_array()) retineModFaraBlocare(c);
    return lista;
}

Sau<json::value> App::ConversatieNoua(const std::string& agent) {
    const auto r = CheamaSiDecodeaza(*leg_, "ConversatieNoua", ArgumentText({{"Agent", agent}}),
                                     Forma::Obiect);
    // retineMod gets nullptr when the reply carries no value, as on an error.
    retineMod(r.valoare ? &*r.valoare : nullptr);
    return obiectSiEroare(r);
}

Sau<json::value> App::SchimbaConversatie(const std::string& id, const std::string& titlu,
                                         const std::string& model, const std::string& mod,
                                         const std::string& acces) {
    const auto r = CheamaSiDecodeaza(
        *leg_, "SchimbaConversatie",
        ArgumentText(
            {{"ID", id}, {"Titlu", titlu}, {"Model", model}, {"Mod", mod}, {"Acces", acces}}),
        Forma::Obiect);
    retineMod(r.valoare ? &*r.valoare : nullptr);
    return obiectSiEroare(r);
}

Sau<json::value> App::ComutaGandirea(const std::string& id, bool pornita) {
    std::string arg = ArgumentText({{"id", id}});
    // ArgumentText takes only text pairs and yields JSON object text ending in '}'. That brace is
    // removed to append a real boolean: {"id":"c1"} becomes {"id":"c1","pornita":true}.
    arg.pop_back();
    arg += pornita ? ",\"pornita\":true}" : ",\"pornita\":false}";
    const auto r = CheamaSiDecodeaza(*leg_, "ComutaGandirea", arg, Forma::Obiect);
    retineMod(r.valoare ? &*r.valoare : nullptr);
    return obiectSiEroare(r);
}

Eroare App::StergeConversatie(const std::string& id) {
    return leg_->Cheama("StergeConversatie", ArgumentText({{"ID", id}})).eroare;
}

// A failed read gives an empty list, just like a conversation with no messages.
json::value App::Mesaje(const std::string& id) {
    return listaSauGoala(
        CheamaSiDecodeaza(*leg_, "Mesaje", ArgumentText({{"ID", id}}), Forma::ListaDeObiecte));
}

Eroare App::Trimite(const std::string& id, const std::string& text) {
    return leg_->Cheama("Trimite", ArgumentText({{"ID", id}, {"Text", text}})).eroare;
}

}  // namespace velmora
