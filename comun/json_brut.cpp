/*
 * Checks JSON with Boost.JSON's callback parser, then walks the same text by hand to split a
 * top-level object into decoded keys and raw value slices, without building a tree. JsonValid has
 * to accept the text first, because the hand-written scanners sfarsitText and sfarsitValoare
 * assume well-formed input and track only quotes, escapes and brackets. ObiectBrut::Citeste stores
 * each member as a key plus a string_view into the input. The typed readers find a key through
 * brut and decode only that slice.
 */
#include "comun/json_brut.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <cmath>

namespace velmora {
namespace {

namespace json = boost::json;

// Validates without building anything.
struct Validator {
    // Every size limit is set to the largest size_t, so the parser never rejects a document for
    // the size of an object, array, key or string; only the depth option bounds it.
    constexpr static std::size_t max_object_size = std::size_t(-1);
    constexpr static std::size_t max_array_size = std::size_t(-1);
    constexpr static std::size_t max_key_size = std::size_t(-1);
    constexpr static std::size_t max_string_size = std::size_t(-1);
    // Each callback accepts its input and discards it; a callback returning false makes the parser
    // stop with an error.
    bool on_document_begin(json::error_code&) { return true; }
    bool on_document_end(json::error_code&) { return true; }
    bool on_object_begin(json::error_code&) { return true; }
    bool on_object_end(std::size_t, json::error_code&) { return true; }
    bool on_array_begin(json::error_code&) { return true; }
    bool on_array_end(std::size_t, json::error_code&) { return true; }
    bool on_key_part(json::string_view, std::size_t, json::error_code&) { return true; }
    bool on_key(json::string_view, std::size_t, json::error_code&) { return true; }
    bool on_string_part(json::string_view, std::size_t, json::error_code&) { return true; }
    bool on_string(json::string_view, std::size_t, json::error_code&) { return true; }
    bool on_number_part(json::string_view, json::error_code&) { return true; }
    bool on_int64(int64_t, json::string_view, json::error_code&) { return true; }
    bool on_uint64(uint64_t, json::string_view, json::error_code&) { return true; }
    // JsonValid sets this before parsing. When it is true, a number that parses to a non-finite
    // double (1e999 gives infinity) is refused by on_double returning false.
    bool numereFinite = false;
    bool on_double(double x, json::string_view, json::error_code&) {
        return !numereFinite || std::isfinite(x);
    }
    bool on_bool(bool, json::error_code&) { return true; }
    bool on_null(json::error_code&) { return true; }
    bool on_comment_part(json::string_view, json::error_code&) { return true; }
    bool on_comment(json::string_view, json::error_code&) { return true; }
};

json::parse_options optiuni() {
    json::parse_options o;
    // Past this depth the parser fails instead of recursing further.
    o.max_depth = kAdancimeJson;
    // Bytes that are not valid UTF-8 inside strings are accepted instead of failing the whole
    // document.
    o.allow_invalid_utf8 = true;
    return o;
}

bool spatiu(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

size_t sariSpatiu(std::string_view s, size_t i) {
    while (i < s.size() && spatiu(s[i])) ++i;
    return i;
}

// End of the string starting at the quote `i` (one past the closing quote).
size_t sfarsitText(std::string_view s, size_t i) {
    // A backslash skips the character after it, so an escaped quote does not end the string. For
    // "a\"b" starting at 0, the loop passes a, the backslash and the quote it escapes, and b, then
    // returns 6.
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\') {
            ++i;
        } else if (s[i] == '"') {
            return i + 1;
        }
    }
    // An unterminated string runs to the end of the text.
    return s.size();
}

// End of the (already validated) value starting at `i`.
size_t sfarsitValoare(std::string_view s, size_t i) {
    // Three shapes follow: a string, a container, or a scalar (number, true, false, null) that
    // ends at white space or a delimiter.
    if (s[i] == '"') return sfarsitText(s, i);
    if (s[i] == '{' || s[i] == '[') {
        // Both bracket kinds share one counter, and strings are skipped whole so brackets inside
        // them don't count. For [{"]"}] the counter goes 1, 2, skips "]", then 1, 0, and the
        // result is 7.
        int adancime = 0;
        while (i < s.size()) {
            const char c = s[i];
            if (c == '"') {
                i = sfarsitText(s, i);
                continue;
            }
            if (c == '{' || c == '[') ++adancime;
            if (c == '}' || c == ']') {
                if (--adancime == 0) return i + 1;
            }
            ++i;
        }
        return s.size();
    }
    while (i < s.size() && !spatiu(s[i]) && s[i] != ',' && s[i] != '}' && s[i] != ']') ++i;
    return i;
}

bool egaleFaraMajuscule(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Folds ASCII letters only; bytes of multibyte UTF-8 characters are compared unchanged.
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool esteNull(std::string_view brut) {
    // Only the exact literal counts. Raw slices carry no surrounding white space because Citeste
    // skips it before the value and scalars end at it.
    return brut == "null";
}

}  // namespace

bool JsonValid(std::string_view text, bool numereFinite) {
    json::basic_parser<Validator> p(optiuni());
    p.handler().numereFinite = numereFinite;
    json::error_code ec;
    // With more=false the buffer is the whole document. The returned count is the number of bytes
    // consumed; anything after that other than white space makes the text invalid, as in `{} x`.
    const size_t citit = p.write_some(false, text.data(), text.size(), ec);
    // When done() is false the value was cut short, as in {"a":1.
    if (ec || !p.done()) return false;
    return sariSpatiu(text, citit) == text.size();
}

size_t SfarsitValoareJson(std::string_view text, size_t i) {
    return sfarsitValoare(text, i);
}

std::optional<std::string> DecodeazaText(std::string_view brut) {
    // Fewer than two bytes or no leading quote means the raw value is not a string, for example
    // null, a number or an object.
    if (brut.size() < 2 || brut.front() != '"') return std::nullopt;
    const std::string_view interior = brut.substr(1, brut.size() - 2);
    if (interior.find('\\') == std::string_view::npos) return std::string(interior);
    json::error_code ec;
    const json::value v =
        json::parse(json::string_view(brut.data(), brut.size()), ec, {}, optiuni());
    if (ec || !v.is_string()) return std::nullopt;
    return std::string(v.get_string().data(), v.get_string().size());
}

Sau<ObiectBrut> ObiectBrut::Citeste(std::string_view text) {
    Sau<ObiectBrut> r;
    if (!JsonValid(text)) {
        r.eroare = Eroare::cu("JSON nevalid");
        return r;
    }
    // From here on the text is known to be valid, so each member can be taken as "key" : value
    // followed by a comma or the closing brace.
    size_t i = sariSpatiu(text, 0);
    if (i >= text.size() || text[i] != '{') {
        r.eroare = Eroare::cu("JSON: se aștepta un obiect");
        return r;
    }
    i = sariSpatiu(text, i + 1);
    while (i < text.size() && text[i] == '"') {
        const size_t capatCheie = sfarsitText(text, i);
        // Keys are decoded so that escaped characters in them compare as characters; a key that
        // fails to decode is stored as empty.
        auto cheie = DecodeazaText(text.substr(i, capatCheie - i));
        i = sariSpatiu(text, capatCheie);
        // Skips the colon together with any white space after it.
        i = sariSpatiu(text, i + 1);  // the ':'
        const size_t capat = sfarsitValoare(text, i);
        // The value is a view into `text`, not a copy, which is why `text` must outlive the
        // result.
        r.valoare.membri_.push_back({cheie.value_or(""), text.substr(i, capat - i)});
        i = sariSpatiu(text, capat);
        // After the last member the next character is '}', the loop condition fails and reading
        // stops. Nested objects are never walked here because sfarsitValoare jumped over them.
        if (i < text.size() && text[i] == ',') i = sariSpatiu(text, i + 1);
    }
    return r;
}

std::optional<std::string_view> ObiectBrut::brut(std::string_view cheie) const {
    // An exact match returns at once. Otherwise each case-insensitive match overwrites the last,
    // so the latest one wins: in {"ID":"mare","id":"mic"} a lookup of "Id" gives "mic".
    std::optional<std::string_view> gasit;
    for (const auto& m : membri_) {
        if (m.cheie == cheie) return m.valoare;
        if (egaleFaraMajuscule(m.cheie, cheie)) gasit = m.valoare;
    }
    return gasit;
}

Eroare ObiectBrut::text(std::string_view cheie, std::string& valoare) const {
    const auto b = brut(cheie);
    // A missing key or a null leaves the output untouched and counts as success.
    if (!b || esteNull(*b)) return {};
    auto t = DecodeazaText(*b);
    if (!t) return Eroare::cu("JSON: cheia " + std::string(cheie) + " nu este text");
    valoare = std::move(*t);
    return {};
}

Eroare ObiectBrut::logic(std::string_view cheie, bool& valoare) const {
    const auto b = brut(cheie);
    if (!b || esteNull(*b)) return {};
    if (*b == "true" || *b == "false") {
        valoare = *b == "true";
        return {};
    }
    return Eroare::cu("JSON: cheia " + std::string(cheie) + " nu este true/false");
}

Eroare ObiectBrut::intreg(std::string_view cheie, int64_t& valoare) const {
    const auto b = brut(cheie);
    if (!b || esteNull(*b)) return {};
    json::error_code ec;
    // Boost returns int64 for integers that fit it and uint64 only for larger non-negative ones.
    // Anything with a fraction or exponent, such as 1e3, becomes a double and is refused below.
    const json::value v = json::parse(json::string_view(b->data(), b->size()), ec);
    if (!ec && v.is_int64()) {
        valoare = v.get_int64();
        return {};
    }
    // A uint64 is accepted only when it fits int64, so 18446744073709551615 is refused.
    if (!ec && v.is_uint64() && v.get_uint64() <= static_cast<uint64_t>(INT64_MAX)) {
        valoare = static_cast<int64_t>(v.get_uint64());
        return {};
    }
    return Eroare::cu("JSON: cheia " + std::string(cheie) + " nu este un număr întreg");
}

void ObiectBrut::brut(std::string_view cheie, std::string& valoare) const {
    // An absent key leaves the output unchanged; a null is copied as the literal text null.
    if (const auto b = brut(cheie)) valoare = std::string(*b);
}

}  // namespace velmora
