#include "client/legatura/proxy.hpp"

#include <openssl/evp.h>

#include <boost/url/parse.hpp>
#include <charconv>
#include <cstdlib>
#include <vector>

namespace velmora {
namespace {

std::string_view variabila(const char* mic, const char* mare) {
    // The lower-case name is tried first, and an empty value counts as unset, so "http_proxy="
    // falls through to "HTTP_PROXY".
    for (const char* n : {mic, mare}) {
        if (const char* v = std::getenv(n); v != nullptr && *v != '\0') return v;
    }
    return {};
}

// Trims only spaces and tabs, from both ends.
std::string_view taie(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string mici(std::string_view s) {
    std::string r(s);
    for (char& c : r) {
        // ASCII-only lower-casing; every other byte is left as it is.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return r;
}

// "host", "host:port", "[v6]:port" or ".domain": the host part, lower-case, without a leading dot.
std::string gazdaDinIntrare(std::string_view e) {
    // For a bracketed IPv6 host, the part inside the brackets is kept and any port after them
    // dropped; with no closing bracket the code below handles it.
    if (!e.empty() && e.front() == '[') {
        const size_t capat = e.find(']');
        if (capat != std::string_view::npos) return mici(e.substr(1, capat - 1));
    }
    const size_t doua = e.find(':');
    // Only a single colon counts as a port separator, so "Example.com:8080" gives "example.com"
    // while a bare "::1" stays whole.
    if (doua != std::string_view::npos && e.find(':', doua + 1) == std::string_view::npos) {
        e = e.substr(0, doua);
    }
    while (!e.empty() && e.front() == '.') e.remove_prefix(1);
    return mici(e);
}

std::string base64(std::string_view s) {
    // Four output characters per three input bytes, rounded up, plus one for the NUL
    // EVP_EncodeBlock writes; 5 bytes give 4*2+1 = 9.
    std::string r(4 * ((s.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(r.data()),
                                  reinterpret_cast<const unsigned char*>(s.data()),
                                  static_cast<int>(s.size()));
    // n counts the characters without the NUL; a negative n leaves the result empty.
    r.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return r;
}

}  // namespace

bool FaraProxy(std::string_view lista, std::string_view gazda) {
    const std::string g = gazdaDinIntrare(gazda);
    while (!lista.empty()) {
        const size_t virgula = lista.find(',');
        const std::string_view intrare = taie(lista.substr(0, virgula));
        lista = virgula == std::string_view::npos ? std::string_view() : lista.substr(virgula + 1);
        // "*" is tested before normalising, since normalising would leave it unchanged but it must
        // match everything.
        if (intrare == "*") return true;
        const std::string e = gazdaDinIntrare(intrare);
        // Entries that reduce to nothing, such as "." or ":80", are skipped.
        if (e.empty()) continue;
        if (g == e) return true;
        // A suffix matches only at a dot boundary: "example.com" or ".example.com" matches
        // "a.example.com" but not "badexample.com".
        if (g.size() > e.size() && g.compare(g.size() - e.size(), e.size(), e) == 0 &&
            g[g.size() - e.size() - 1] == '.') {
            return true;
        }
    }
    return false;
}

Sau<std::optional<Proxy>> ProxyPentru(bool tls, std::string_view gazda) {
    Sau<std::optional<Proxy>> r;
    const std::string_view valoare =
        tls ? variabila("https_proxy", "HTTPS_PROXY") : variabila("http_proxy", "HTTP_PROXY");
    // An unset variable gives neither a value nor an error, which means connect directly.
    if (valoare.empty()) return r;
    if (FaraProxy(variabila("no_proxy", "NO_PROXY"), gazda)) return r;
    std::string text(taie(valoare));
    if (text.find("://") == std::string::npos) text = "http://" + text;
    const auto u = boost::urls::parse_uri(text);
    if (!u || u->encoded_host().empty()) {
        r.eroare = Eroare::cu("proxy nevalid în mediu: " + std::string(valoare));
        return r;
    }
    if (u->scheme_id() != boost::urls::scheme::http) {
        r.eroare = Eroare::cu("proxy nesuportat (doar http://): " + std::string(valoare));
        return r;
    }
    Proxy p;
    p.gazda = u->host_address();
    p.port = 80;
    if (u->has_port() && !u->port().empty()) {
        unsigned port = 0;
        const std::string_view s = u->port();
        const auto [capat, ec] = std::from_chars(s.data(), s.data() + s.size(), port);
        // Trailing characters, 0, and values over 65535 are refused, so "8080x" and "70000" both
        // fail.
        if (ec != std::errc() || capat != s.data() + s.size() || port == 0 || port > 65535) {
            r.eroare = Eroare::cu("proxy cu port greșit: " + std::string(valoare));
            return r;
        }
        p.port = static_cast<uint16_t>(port);
    }
    if (u->has_userinfo()) {
        // User and password are joined with a colon even when the password is empty.
        p.autorizare = "Basic " + base64(std::string(u->user()) + ":" + std::string(u->password()));
    }
    r.valoare = std::move(p);
    return r;
}

}  // namespace velmora
