#pragma once
// Reading the service's saved state back: a text field of a JSON object, the empty text when it
// is missing or not text.
#include <boost/json/object.hpp>
#include <string>

namespace velmora {

inline std::string TextDin(const boost::json::object& o, const char* cheie) {
    const auto* v = o.if_contains(cheie);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

}  // namespace velmora
