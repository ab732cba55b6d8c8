/*
 * Wraps a remote call through Legatura so that the caller gets exactly one of three results: an
 * error from the transport or the decoder, nothing at all, or a Boost.JSON value whose top-level
 * shape was checked against the requested Forma. It also builds flat JSON objects of string values
 * for use as call arguments.
 */
#include "client/aplicatie/apel_json.hpp"

#include <boost/json/parse.hpp>

#include "comun/json_text.hpp"

namespace velmora {
namespace {

// Checks only the top level and the elements directly under it. An empty array passes
// ListaDeObiecte, and an empty object passes HartaDeText.
bool areForma(const json::value& v, Forma forma) {
    switch (forma) {
        case Forma::Obiect:
            return v.is_object();
        case Forma::ListaDeObiecte:
            if (!v.is_array()) return false;
            for (const auto& x : v.get_array()) {
                if (!x.is_object()) return false;
            }
            return true;
        case Forma::HartaDeText:
            if (!v.is_object()) return false;
            for (const auto& [k, x] : v.get_object()) {
                if (!x.is_string()) return false;
            }
            return true;
        case Forma::Oricare:
            return true;
    }
    return false;
}

}  // namespace

RaspunsDecodat CheamaSiDecodeaza(Legatura& leg, std::string_view metoda, std::string_view arg,
                                 Forma forma) {
    RaspunsDecodat r;
    auto raspuns = leg.Cheama(metoda, arg);
    if (!raspuns) {
        r.eroare = raspuns.eroare;
        return r;
    }
    // An empty answer returns with neither a value nor an error, the same as a JSON null.
    if (raspuns.valoare.empty()) return r;
    json::error_code ec;
    json::value v = json::parse(raspuns.valoare, ec);
    if (ec) {
        r.eroare = Eroare::cu(ec.message());
        return r;
    }
    // A JSON null decodes as "no data".
    if (v.is_null()) return r;
    if (!areForma(v, forma)) {
        r.eroare = Eroare::cu("răspunsul serverului la " + std::string(metoda) +
                              " nu are forma așteptată");
        return r;
    }
    r.valoare = std::move(v);
    return r;
}

// Writes every key and value as a JSON string, with a comma before each pair after the first. For
// example, {a,1},{b,2} gives {"a":"1","b":"2"}, an empty list gives {}, and duplicate keys are
// written as given.
std::string ArgumentText(
    std::initializer_list<std::pair<std::string_view, std::string_view>> chei) {
    std::string s = "{";
    for (const auto& [cheie, valoare] : chei) {
        if (s.size() > 1) s.push_back(',');
        ScrieTextJson(s, cheie);
        s.push_back(':');
        ScrieTextJson(s, valoare);
    }
    s.push_back('}');
    return s;
}

}  // namespace velmora
