/*
 * Argumente reads its argument text once into an ObiectBrut and answers typed lookups by key. text
 * and logic fall back to an empty string and false when the getter returns true, and numar parses
 * the raw value with Boost.JSON.
 */
#include "client/unelte/argumente.hpp"

#include <algorithm>
#include <boost/json/parse.hpp>
#include <cmath>

namespace velmora {

Argumente::Argumente(std::string_view arg) {
    if (auto o = ObiectBrut::Citeste(arg)) obiect_ = std::move(o.valoare);
}

std::string Argumente::text(std::string_view cheie) const {
    std::string v;
    if (obiect_.text(cheie, v)) return {};
    return v;
}

bool Argumente::logic(std::string_view cheie) const {
    bool v = false;
    if (obiect_.logic(cheie, v)) return false;
    return v;
}

// Anything that is missing, unparsable or not a number gives 0, and unsigned values are clamped to
// INT64_MAX.
int64_t Argumente::numar(std::string_view cheie) const {
    const auto b = obiect_.brut(cheie);
    if (!b) return 0;
    boost::json::error_code ec;
    const boost::json::value v =
        boost::json::parse(boost::json::string_view(b->data(), b->size()), ec);
    if (ec) return 0;
    if (v.is_int64()) return v.get_int64();
    if (v.is_uint64()) return static_cast<int64_t>(std::min<uint64_t>(v.get_uint64(), INT64_MAX));
    if (!v.is_double()) return 0;
    // Doubles are truncated toward zero, so -3.7 gives -3. The bounds of ±9.2e18 lie just inside
    // ±2^63, so the cast stays in range, and 1e19 gives INT64_MAX.
    const double d = std::trunc(v.get_double());
    if (!(d > -9.2e18)) return INT64_MIN;
    if (!(d < 9.2e18)) return INT64_MAX;
    return static_cast<int64_t>(d);
}

}  // namespace velmora
