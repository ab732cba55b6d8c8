#include "client/scriitoare/scrie_excel.hpp"

#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "client/baza/extinde.hpp"
#include "client/baza/text.hpp"
#include "client/scriitoare/cale_document.hpp"
#include "client/scriitoare/registru.hpp"
#include "client/scriitoare/registru_celula.hpp"
#include "client/scriitoare/registru_text.hpp"

namespace velmora {
namespace {

namespace json = boost::json;

struct FoaieCeruta {
    std::string nume;
    const json::array* randuri = nullptr;
};

struct CelulaCeruta {
    std::string foaie;
    std::string celula;
    const json::value* valoare = nullptr;
};

struct Cerere {
    std::vector<FoaieCeruta> foi;
    std::vector<CelulaCeruta> celule;
};

const json::value kNul;

bool egaleFaraMajuscule(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto mic = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        return mic(x) == mic(y);
    });
}

// The member `cheie`: an exact match first, else the last one that differs only in letter case.
const json::value* membru(const json::object& o, std::string_view cheie) {
    const json::value* exact = nullptr;
    const json::value* aproape = nullptr;
    for (const auto& m : o) {
        const std::string_view k(m.key());
        if (k == cheie) {
            exact = &m.value();
        } else if (egaleFaraMajuscule(k, cheie)) {
            aproape = &m.value();
        }
    }
    return exact ? exact : aproape;
}

std::string numeTip(const json::value& v) {
    switch (v.kind()) {
        case json::kind::null:
            return "null";
        case json::kind::bool_:
            return "valoare logică";
        case json::kind::string:
            return "text";
        case json::kind::array:
            return "listă";
        case json::kind::object:
            return "obiect";
        default:
            return "număr";
    }
}

Eroare tipGresit(const std::string& unde, std::string_view asteptat, const json::value& v) {
    return Eroare::cu(unde + ": se aștepta " + std::string(asteptat) + ", nu " + numeTip(v));
}

// A text member; missing or null leaves it empty.
Eroare text(const json::object& o, std::string_view cheie, const std::string& unde,
            std::string& valoare) {
    const json::value* v = membru(o, cheie);
    if (!v || v->is_null()) return {};
    if (!v->is_string()) return tipGresit(unde + "." + std::string(cheie), "text", *v);
    valoare.assign(v->get_string().data(), v->get_string().size());
    return {};
}

// A list member; missing or null gives the empty list.
Sau<const json::array*> lista(const json::object& o, std::string_view cheie,
                              const std::string& unde) {
    const json::value* v = membru(o, cheie);
    if (!v || v->is_null()) return {nullptr, {}};
    if (!v->is_array()) return {nullptr, tipGresit(unde + std::string(cheie), "o listă", *v)};
    return {&v->get_array(), {}};
}

Eroare citesteFoi(const json::array& foi, Cerere& cerere) {
    for (size_t i = 0; i < foi.size(); ++i) {
        const std::string unde = "sheets[" + std::to_string(i) + "]";
        FoaieCeruta f;
        if (foi[i].is_null()) {
            cerere.foi.push_back(std::move(f));
            continue;
        }
        if (!foi[i].is_object()) return tipGresit(unde, "un obiect", foi[i]);
        const json::object& o = foi[i].get_object();
        if (Eroare e = text(o, "name", unde, f.nume)) return e;
        auto randuri = lista(o, "rows", unde + ".");
        if (!randuri) return randuri.eroare;
        f.randuri = randuri.valoare;
        if (f.randuri) {
            for (size_t r = 0; r < f.randuri->size(); ++r) {
                const json::value& rand = (*f.randuri)[r];
                if (!rand.is_array() && !rand.is_null()) {
                    return tipGresit(unde + ".rows[" + std::to_string(r) + "]", "o listă", rand);
                }
            }
        }
        cerere.foi.push_back(std::move(f));
    }
    return {};
}

Eroare citesteCelule(const json::array& celule, Cerere& cerere) {
    for (size_t i = 0; i < celule.size(); ++i) {
        const std::string unde = "cells[" + std::to_string(i) + "]";
        CelulaCeruta c;
        c.valoare = &kNul;
        if (celule[i].is_null()) {
            cerere.celule.push_back(std::move(c));
            continue;
        }
        if (!celule[i].is_object()) return tipGresit(unde, "un obiect", celule[i]);
        const json::object& o = celule[i].get_object();
        if (Eroare e = text(o, "sheet", unde, c.foaie)) return e;
        if (Eroare e = text(o, "cell", unde, c.celula)) return e;
        if (const json::value* v = membru(o, "value")) c.valoare = v;
        cerere.celule.push_back(std::move(c));
    }
    return {};
}

// JSON numbers too large for a double parse as infinities; they are not numbers the agent can
// have meant, so they fail like any other value that does not decode.
bool numereFinite(const json::value& v) {
    switch (v.kind()) {
        case json::kind::double_:
            return std::isfinite(v.get_double());
        case json::kind::array:
            for (const auto& e : v.get_array()) {
                if (!numereFinite(e)) return false;
            }
            return true;
        case json::kind::object:
            for (const auto& m : v.get_object()) {
                if (!numereFinite(m.value())) return false;
            }
            return true;
        default:
            return true;
    }
}

Sau<Cerere> decodeaza(const json::value& v) {
    Cerere cerere;
    if (!numereFinite(v))
        return {{}, Eroare::cu("un număr nu încape într-un număr real de 64 de biți")};
    if (v.is_null()) return {std::move(cerere), {}};
    if (!v.is_object()) return {{}, tipGresit("argumentele", "un obiect", v)};
    const json::object& o = v.get_object();
    auto foi = lista(o, "sheets", "");
    if (!foi) return {{}, foi.eroare};
    auto celule = lista(o, "cells", "");
    if (!celule) return {{}, celule.eroare};
    if (foi.valoare) {
        if (Eroare e = citesteFoi(*foi.valoare, cerere)) return {{}, e};
    }
    if (celule.valoare) {
        if (Eroare e = citesteCelule(*celule.valoare, cerere)) return {{}, e};
    }
    return {std::move(cerere), {}};
}

// Every missing folder on the way to `cale`'s parent, one level at a time so that each gets
// 0755 before the mask.
Eroare creeazaDosare(const std::string& cale) {
    const size_t ultim = cale.rfind('/');
    if (ultim == std::string::npos || ultim == 0) return {};
    for (size_t p = cale.find('/', 1); p != std::string::npos && p <= ultim;
         p = cale.find('/', p + 1)) {
        const std::string dosar = cale.substr(0, p);
        if (dosar.back() == '/') continue;
        if (::mkdir(dosar.c_str(), 0755) == 0 || errno == EEXIST) continue;
        const int cod = errno;
        struct stat st {};
        if (::stat(dosar.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        return Eroare::cu("mkdir " + dosar + ": " + std::strerror(cod));
    }
    return {};
}

std::string referinta(std::string_view celula) {
    std::string r(taieSpatii(celula));
    for (char& c : r) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return r;
}

std::string eroareCelula(std::string_view foaie, std::string_view celula, const Eroare& e) {
    return "eroare la " + std::string(foaie) + "!" + std::string(celula) + ": " + e.text();
}

std::string modCelule(const std::string& cale, const Cerere& cerere) {
    struct stat st {};
    const bool nou = ::stat(cale.c_str(), &st) != 0;
    Registru registru = Registru::Nou();
    if (!nou) {
        auto deschis = Registru::Deschide(cale);
        if (!deschis) return "eroare: nu pot deschide " + cale + ": " + deschis.eroare.text();
        registru = std::move(deschis.valoare);
    }
    for (const CelulaCeruta& c : cerere.celule) {
        std::string foaie = c.foaie;
        if (foaie.empty()) {
            const auto foi = registru.Foi();
            const int activa = registru.FoaieActiva();
            if (activa >= 0 && static_cast<size_t>(activa) < foi.size())
                foaie = foi[static_cast<size_t>(activa)];
        }
        if (registru.IndexFoaie(foaie) < 0) {
            const auto foi = registru.Foi();
            if (nou && foi.size() == 1 && foi[0] == "Sheet1") {
                registru.RedenumesteFoaie("Sheet1", foaie);
            } else if (Eroare e = registru.FoaieNoua(foaie)) {
                return "eroare: foaia " + foaie + ": " + e.text();
            }
        }
        if (Eroare e = seteazaCelula(registru, foaie, referinta(c.celula), *c.valoare)) {
            return eroareCelula(foaie, c.celula, e);
        }
    }
    registru.CalculLaDeschidere();
    if (Eroare e = registru.Salveaza(cale)) return "eroare: " + e.text();
    return "am schimbat " + std::to_string(cerere.celule.size()) + " celule în " + cale;
}

size_t lungimeImplicita(const json::value& v) {
    if (v.is_string()) return numarCaractere(v.get_string());
    return numarCaractere(textImplicit(v));
}

std::string modNou(const std::string& cale, const Cerere& cerere) {
    Registru registru = Registru::Nou();
    const int antet = registru.StilNou({true, "EFEAE0"}).valoare;
    std::string rezumate;
    for (size_t i = 0; i < cerere.foi.size(); ++i) {
        const FoaieCeruta& f = cerere.foi[i];
        std::string nume(taieSpatii(f.nume));
        if (nume.empty()) nume = "Foaie" + std::to_string(i + 1);
        if (i == 0) {
            registru.RedenumesteFoaie("Sheet1", nume);
        } else if (Eroare e = registru.FoaieNoua(nume)) {
            return "eroare: foaia " + nume + ": " + e.text();
        }

        std::vector<size_t> latimi;
        uint32_t coloane = 0;
        const size_t randuri = f.randuri ? f.randuri->size() : 0;
        for (size_t r = 0; r < randuri; ++r) {
            const json::value& rand = (*f.randuri)[r];
            if (!rand.is_array()) continue;
            const json::array& valori = rand.get_array();
            if (valori.size() > latimi.size()) latimi.resize(valori.size());
            for (size_t c = 0; c < valori.size(); ++c) {
                const std::string celula =
                    NumeCelula(static_cast<uint32_t>(c + 1), static_cast<uint32_t>(r + 1));
                if (Eroare e = seteazaCelula(registru, nume, celula, valori[c])) {
                    return eroareCelula(nume, celula, e);
                }
                latimi[c] = std::max(latimi[c], lungimeImplicita(valori[c]));
            }
            coloane = std::max(coloane, static_cast<uint32_t>(valori.size()));
        }
        if (randuri > 1 && coloane > 0) {
            registru.SeteazaStil(nume, "A1", NumeCelula(coloane, 1), antet);
            registru.IngheataPanouri(nume, 0, 1);
        }
        for (size_t c = 0; c < latimi.size(); ++c) {
            if (latimi[c] == 0) continue;
            const std::string litere = LitereColoana(static_cast<uint32_t>(c + 1));
            const double latime = static_cast<double>(std::clamp<size_t>(latimi[c], 6, 60) + 2);
            registru.LatimeColoane(nume, litere, litere, latime);
        }
        if (!rezumate.empty()) rezumate += "; ";
        rezumate += nume + " (" + std::to_string(randuri) + " rânduri × " +
                    std::to_string(coloane) + " coloane)";
    }
    registru.SeteazaFoaieActiva(0);
    registru.CalculLaDeschidere();
    if (Eroare e = registru.Salveaza(cale)) return "eroare: " + e.text();
    return "am scris registrul Excel " + cale + ": " + rezumate;
}

}  // namespace

std::string ScrieExcel(const std::string& cale, std::string_view argumente) {
    // One arena for the whole tree: a large workbook's values are many small allocations.
    json::monotonic_resource memorie;
    json::parse_options optiuni;
    optiuni.allow_invalid_utf8 = true;
    optiuni.max_depth = 10000;
    json::error_code ec;
    const json::value v =
        json::parse(json::string_view(argumente.data(), argumente.size()), ec, &memorie, optiuni);
    if (ec) return "eroare: argumente greșite: JSON greșit: " + ec.message();
    const auto cerere = decodeaza(v);
    if (!cerere) return "eroare: argumente greșite: " + cerere.eroare.text();

    const std::string tinta = extinde(cale);
    if (!areExtensia(tinta, ".xlsx") && !areExtensia(tinta, ".xlsm"))
        return "eroare: write_excel scrie doar fișiere .xlsx";
    if (Eroare e = creeazaDosare(tinta)) return "eroare: " + e.text();

    if (!cerere.valoare.celule.empty()) return modCelule(tinta, cerere.valoare);
    if (!cerere.valoare.foi.empty()) return modNou(tinta, cerere.valoare);
    return "eroare: dă-mi fie `sheets` (registru nou), fie `cells` (schimbări într-unul existent)";
}

}  // namespace velmora
