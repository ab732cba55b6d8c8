/*
 * Turns one JSON value into one typed cell write, and into a default text form. seteazaCelula
 * picks a Registru setter by the value's kind: null becomes empty text, booleans and numbers keep
 * their type, and a string may become a formula, a number or text. Arrays and objects are written
 * as the text that textImplicit builds. textImplicit recurses through adaugaImplicit, which
 * formats every number through adaugaNumar, so nested numbers get the same notation as top-level
 * ones. The decimal pattern is compiled once, on first use, in a function-local static.
 */
#include "client/scriitoare/registru_celula.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>
#include <vector>

namespace velmora {
namespace {

namespace json = boost::json;

// An optional minus, an integer part without leading zeros, an optional fraction: what reads
// unambiguously as a number everywhere (no exponent, sign, spaces or separators).
const RE2& reNumar() {
    // Anchored at both ends, so "01", "1.", "+1", "1e3" and " 1" fail and stay text, while "-0.50"
    // and "12" match.
    static const RE2 re("^-?(0|[1-9]\\d*)(\\.\\d+)?$");
    return re;
}

// The shortest round-trip digits in scientific form are produced first, only to read the decimal
// exponent. From 1e-4 up to below 1e6 the fixed form replaces them. Example: 1234567 gives
// "1.234567e+06", exponent 6, kept. 0.001 gives "1e-03", exponent -3, so "0.001" is written.
// 0.00001 stays "1e-05".
void adaugaNumar(std::string& o, double x) {
    char b[64];
    auto r = std::to_chars(b, b + sizeof b, x, std::chars_format::scientific);
    const std::string_view s(b, static_cast<size_t>(r.ptr - b));
    const size_t e = s.find('e');
    int exponent = 0;
    // The exponent digits start after 'e' and its sign. A '+' is skipped because from_chars
    // accepts no leading plus; a '-' is kept so the exponent comes out negative.
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
    if (exponent < -4 || exponent >= 6) {
        o += s;
        return;
    }
    r = std::to_chars(b, b + sizeof b, x, std::chars_format::fixed);
    o.append(b, r.ptr);
}

// Integers are widened to double, so magnitudes above 2^53 may round: 9007199254740993 becomes
// 9007199254740992.
double numar(const json::value& v) {
    if (v.is_int64()) return static_cast<double>(v.get_int64());
    if (v.is_uint64()) return static_cast<double>(v.get_uint64());
    return v.get_double();
}

// Recurses once per nesting level. Array items are separated by single spaces, with no commas or
// quotes, so ["a", 1] gives "[a 1]".
void adaugaImplicit(std::string& o, const json::value& v) {
    switch (v.kind()) {
        case json::kind::null:
            o += "<nil>";
            return;
        case json::kind::bool_:
            o += v.get_bool() ? "true" : "false";
            return;
        case json::kind::int64:
        case json::kind::uint64:
        case json::kind::double_:
            adaugaNumar(o, numar(v));
            return;
        case json::kind::string:
            o += std::string_view(v.get_string());
            return;
        case json::kind::array: {
            o += '[';
            bool primul = true;
            for (const auto& e : v.get_array()) {
                if (!primul) o += ' ';
                primul = false;
                adaugaImplicit(o, e);
            }
            o += ']';
            return;
        }
        case json::kind::object: {
            // Members are sorted by key through pointers, and stable_sort keeps repeated keys in
            // their input order. Example: {"b":1,"a":[true,null]} gives "map[a:[true <nil>] b:1]".
            std::vector<const json::key_value_pair*> membri;
            for (const auto& m : v.get_object()) membri.push_back(&m);
            std::stable_sort(membri.begin(), membri.end(),
                             [](auto* a, auto* b) { return a->key() < b->key(); });
            o += "map[";
            for (size_t i = 0; i < membri.size(); ++i) {
                if (i > 0) o += ' ';
                o += std::string_view(membri[i]->key());
                o += ':';
                adaugaImplicit(o, membri[i]->value());
            }
            o += ']';
            return;
        }
    }
}

// The number a string of `reNumar` stands for; nullopt when it does not fit a finite double.
std::optional<double> numarDinText(std::string_view s) {
    double x = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
    // The text already matches reNumar, so an integer part of "0." means a magnitude below one.
    // "0." followed by 400 zeros and a 1 becomes 0.0, or -0.0 with a minus. A 1 followed by 400
    // digits gives nullopt instead.
    if (ec == std::errc::result_out_of_range) {
        // Too small to tell from zero rounds to zero; too large has no finite value.
        const std::string_view intreg = s.substr(s.front() == '-' ? 1 : 0);
        if (intreg.substr(0, 2) != "0.") return std::nullopt;
        return s.front() == '-' ? -0.0 : 0.0;
    }
    // Leftover input or an infinite result gives nullopt rather than a partial number.
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(x)) return std::nullopt;
    return x;
}

}  // namespace

std::string textImplicit(const json::value& valoare) {
    std::string o;
    adaugaImplicit(o, valoare);
    return o;
}

// Returns whatever the chosen setter returns; an empty Eroare means the cell was written.
Eroare seteazaCelula(Registru& registru, std::string_view foaie, std::string_view celula,
                     const json::value& valoare) {
    switch (valoare.kind()) {
        case json::kind::null:
            return registru.SeteazaText(foaie, celula, "");
        case json::kind::bool_:
            return registru.SeteazaLogic(foaie, celula, valoare.get_bool());
        case json::kind::int64:
        case json::kind::uint64:
        case json::kind::double_:
            return registru.SeteazaNumar(foaie, celula, numar(valoare));
        case json::kind::string: {
            const std::string_view s(valoare.get_string());
            // A formula needs at least one character after '=', so a lone "=" is stored as text.
            // "=A1*2" is handed over as "A1*2", without the sign.
            if (s.size() >= 2 && s.front() == '=') {
                return registru.SeteazaFormula(foaie, celula, s.substr(1));
            }
            // Only a minus or a digit can begin a number: most text never reaches the
            // expression.
            const bool poateFiNumar = !s.empty() && (s.front() == '-' || (s.front() >= '0' && s.front() <= '9'));
            // PartialMatch with a pattern anchored by ^ and $ acts as a full match.
            if (poateFiNumar && RE2::PartialMatch(re2::StringPiece(s.data(), s.size()), reNumar())) {
                // A decimal string that overflows a double, such as a 400-digit integer, falls
                // through and is stored as text.
                if (const auto x = numarDinText(s)) return registru.SeteazaNumar(foaie, celula, *x);
            }
            return registru.SeteazaText(foaie, celula, s);
        }
        case json::kind::array:
        case json::kind::object:
            // Arrays and objects are not spread over cells: the whole value lands in this one cell
            // as text, e.g. [1,2] as "[1 2]".
            return registru.SeteazaText(foaie, celula, textImplicit(valoare));
    }
    return {};
}

}  // namespace velmora
