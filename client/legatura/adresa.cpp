/*
 * Turns a server's base address into the agent's WebSocket address, and splits a "ws" or "wss"
 * address into the host, port, Host header and request target that opening a connection needs.
 * `AdresaAgent` only rewrites text; `CitesteAdresaWs` parses with Boost.URL and reports each
 * refusal through one error text naming the reason and quoting the address.
 */
#include "client/legatura/adresa.hpp"

#include <boost/url/parse.hpp>
#include <charconv>

namespace velmora {
namespace {

void inlocuiestePrima(std::string& s, std::string_view ce, std::string_view cu) {
    const size_t i = s.find(ce);
    if (i != std::string::npos) s.replace(i, ce.size(), cu);
}

}  // namespace

std::string AdresaAgent(std::string adresa) {
    while (!adresa.empty() && adresa.back() == '/') adresa.pop_back();
    inlocuiestePrima(adresa, "http://", "ws://");
    inlocuiestePrima(adresa, "https://", "wss://");
    return adresa + "/agent";
}

Sau<AdresaWs> CitesteAdresaWs(std::string_view adresa) {
    Sau<AdresaWs> r;
    // Sets the error and returns `r`, whose value may be partly filled.
    const auto nevalida = [&](std::string_view de_ce) {
        r.eroare = Eroare::cu("adresă de server nevalidă (" + std::string(de_ce) +
                              "): " + std::string(adresa));
        return r;
    };
    auto u = boost::urls::parse_uri(adresa);
    if (!u) return nevalida("nu este un URL");
    const auto schema = u->scheme_id();
    if (schema == boost::urls::scheme::ws) {
        r.valoare.tls = false;
    } else if (schema == boost::urls::scheme::wss) {
        r.valoare.tls = true;
    } else {
        return nevalida("schema trebuie să fie http, https, ws sau wss");
    }
    if (!u->has_authority() || u->encoded_host().empty()) return nevalida("lipsește gazda");
    // host_address drops the brackets of an IPv6 literal ("::1"); encoded_host keeps them
    // ("[::1]") for the header.
    r.valoare.gazda = u->host_address();
    const uint16_t implicit = r.valoare.tls ? 443 : 80;
    r.valoare.port = implicit;
    r.valoare.antet = std::string(u->encoded_host());
    if (u->has_port()) {
        const std::string_view p = u->port();
        unsigned valoare = 0;
        const auto [capat, ec] = std::from_chars(p.data(), p.data() + p.size(), valoare);
        // from_chars rejects signs and letters, the end check rejects trailing text such as "1x",
        // and 0 or anything over 65535 is refused.
        if (p.empty() || ec != std::errc() || capat != p.data() + p.size() || valoare == 0 ||
            valoare > 65535) {
            return nevalida("port greșit");
        }
        r.valoare.port = static_cast<uint16_t>(valoare);
        if (r.valoare.port != implicit) r.valoare.antet += ":" + std::string(p);
    }
    r.valoare.tinta = std::string(u->encoded_path());
    // An address with no path still requests "/".
    if (r.valoare.tinta.empty()) r.valoare.tinta = "/";
    if (u->has_query()) r.valoare.tinta += "?" + std::string(u->encoded_query());
    r.valoare.text = std::string(adresa);
    return r;
}

}  // namespace velmora
