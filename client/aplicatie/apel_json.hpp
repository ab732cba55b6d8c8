#pragma once
// Remote calls decoded the way the operations need them.
#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "client/legatura/legatura.hpp"

namespace velmora {

namespace json = boost::json;

// A call whose answer, when it carries data, must decode as the given JSON type. `valoare`
// stays empty when the answer had no data (or the call failed).
struct RaspunsDecodat {
    std::optional<json::value> valoare;
    Eroare eroare;
};

enum class Forma { Obiect, ListaDeObiecte, HartaDeText, Oricare };

RaspunsDecodat CheamaSiDecodeaza(Legatura& leg, std::string_view metoda, std::string_view arg,
                                 Forma forma);

// Builds an argument object of text values, in the given key order.
std::string ArgumentText(std::initializer_list<std::pair<std::string_view, std::string_view>> chei);

}  // namespace velmora
