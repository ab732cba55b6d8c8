#pragma once
// One JSON value written into one cell, with the typing the Excel tool promises the agent.
#include <boost/json/value.hpp>
#include <string>
#include <string_view>

#include "client/scriitoare/registru.hpp"
#include "comun/eroare.hpp"

namespace velmora {

// The default text form of a JSON value: a string is itself, null is "<nil>", a number its
// shortest form (with an exponent below 1e-4 and from 1e6 on), an array "[a b]", an object
// "map[k:v ...]" ordered by key.
std::string textImplicit(const boost::json::value& valoare);

// Writes `valoare` into `celula` (A1 style) of the sheet `foaie`: null as the empty text,
// numbers and logical values as themselves, "=..." as a formula, a plain decimal string as a
// number, other strings as text, arrays and objects as their default text form.
Eroare seteazaCelula(Registru& registru, std::string_view foaie, std::string_view celula,
                     const boost::json::value& valoare);

}  // namespace velmora
