// The approval decision and prompt: writing and running tools may wait for the user.
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "client/aplicatie/app.hpp"
#include "client/aplicatie/diferenta.hpp"
#include "client/baza/extinde.hpp"
#include "client/unelte/executa_local.hpp"
#include "comun/json_brut.hpp"
#include "comun/json_text.hpp"

namespace velmora {
namespace {

// Only these five tools can ever need approval. Every other tool passes without a prompt.
bool poateCereAprobare(std::string_view unealta) {
    return unealta == "write_file" || unealta == "write_word" || unealta == "write_excel" ||
           unealta == "write_powerpoint" || unealta == "run_command";
}

// A missing key or a non-string value gives "". The value must be an object, or as_object throws.
std::string textDin(const json::value& o, std::string_view cheie) {
    const auto* v = o.as_object().if_contains(cheie);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

// A random UUID in its 36-character text form.
std::string idNou() { return boost::uuids::to_string(boost::uuids::random_generator()()); }

// The prompt JSON is built by hand. TextJson quotes the strings, and the counts are written as
// bare numbers.
std::string evenimentAprobare(const std::string& id, const CereUnealta& c) {
    std::string s = "{\"id\":" + TextJson(id) + ",\"unealta\":" + TextJson(c.Unealta) +
                    ",\"titlu\":" + TextJson(c.Titlu) + ",\"tinta\":" + TextJson(c.Tinta) +
                    ",\"diff\":" + TextJson(c.Diff) + ",\"adaugate\":" +
                    std::to_string(c.Adaugate) + ",\"sterse\":" + std::to_string(c.Sterse) + "}";
    return s;
}

}  // namespace

// Stores "mod|acces" under the conversation id; if the access is missing it stores "mod|". Records
// without a string id and a non-empty mod are ignored. The caller must hold mu_.
void App::retineModFaraBlocare(const json::value& conversatie) {
    if (!conversatie.is_object()) return;
    const std::string id = textDin(conversatie, "id");
    const std::string mod = textDin(conversatie, "mod");
    if (id.empty() || mod.empty()) return;
    moduri_[id] = mod + "|" + textDin(conversatie, "acces");
}

void App::retineMod(const json::value* conversatie) {
    if (!conversatie) return;
    std::lock_guard<std::mutex> l(mu_);
    retineModFaraBlocare(*conversatie);
}

// An unknown conversation asks. After splitting at the first '|', only mod "auto" with acces
// "scriere" skips the prompt. For example, "auto|citire" gives acces "citire" and still asks.
bool App::trebuieAprobare(const std::string& convID, const std::string& unealta) {
    if (!poateCereAprobare(unealta)) return false;
    std::lock_guard<std::mutex> l(mu_);
    const auto it = moduri_.find(convID);
    if (it == moduri_.end()) return true;
    const std::string& intrare = it->second;
    const size_t bara = intrare.find('|');
    const std::string_view mod = std::string_view(intrare).substr(0, bara);
    const std::string_view acces =
        bara == std::string::npos ? std::string_view() : std::string_view(intrare).substr(bara + 1);
    return !(mod == "auto" && acces == "scriere");
}

// For write_file, the target, diff and counts from the server are replaced by ones computed from
// the request's path and content against the file on disk. A target that starts with an approved
// folder returns true without a prompt. Otherwise a one-slot queue is registered under a new id,
// the prompt is emitted, and the call waits up to timpi_.aprobare.
bool App::cereAprobare(const CereUnealta& cerere) {
    CereUnealta c = cerere;
    if (c.Unealta == "write_file") {
        std::string cale, continut;
        if (auto o = ObiectBrut::Citeste(c.Arg)) {
            o.valoare.text("path", cale);
            o.valoare.text("content", continut);
        }
        const Diferenta d = diferentaLocala(CitesteVechi(cale), continut);
        c.Tinta = cale;
        c.Diff = d.diff;
        c.Adaugate = d.adaugate;
        c.Sterse = d.sterse;
    }
    const std::string id = idNou();
    auto coada = std::make_shared<Coada1<bool>>();
    {
        std::lock_guard<std::mutex> l(mu_);
        const std::string tinta = curataCale(c.Tinta);
        for (const auto& cheie : permise_) {
            // Empty prefixes are skipped, so an empty approval can never match every path.
            if (!cheie.empty() && tinta.rfind(cheie, 0) == 0) return true;
        }
        // The queue is registered under the lock before the prompt is emitted, so an answer that
        // arrives at once finds it.
        aprobari_[id] = coada;
    }
    Emite("velmora:aprobare", evenimentAprobare(id, c));
    if (auto raspuns = coada->Ia(timpi_.aprobare)) return *raspuns;
    {
        std::lock_guard<std::mutex> l(mu_);
        // Removing the id makes any later answer to this prompt return false.
        aprobari_.erase(id);
    }
    // An answer that took the prompt just before the wait ended was told it arrived: honour it.
    return coada->Ia(std::chrono::milliseconds(0)).value_or(false);
}

// The queue is taken out of the map, so each prompt accepts one answer. An unknown or expired id
// returns false.
bool App::RaspundeAprobare(const std::string& id, bool da, const std::string& prefix) {
    std::shared_ptr<Coada1<bool>> coada;
    {
        std::lock_guard<std::mutex> l(mu_);
        if (const auto it = aprobari_.find(id); it != aprobari_.end()) {
            coada = it->second;
            aprobari_.erase(it);
        }
        if (da && !prefix.empty()) permise_.insert(prefix);
    }
    if (!coada) return false;
    // The answer is delivered after the lock is released.
    coada->Pune(da);
    return true;
}

}  // namespace velmora
