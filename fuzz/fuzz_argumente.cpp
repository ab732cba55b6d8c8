// A tool's argument object as the server sends it. The dispatcher's key reading is compared with
// an independent JSON tree; the writers' own decoders run on a path they refuse, so nothing is
// written and no command runs.
#include <boost/json.hpp>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/scriitoare/scrie_excel.hpp"
#include "client/scriitoare/scrie_powerpoint.hpp"
#include "client/unelte/argumente.hpp"
#include "fuzz/verifica.hpp"

namespace {

namespace json = boost::json;
using namespace velmora;

bool incepeCu(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

char mic(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool egaleFaraMajuscule(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (mic(a[i]) != mic(b[i])) return false;
    }
    return true;
}

// The member whose key matches `cheie` in any letter case, when exactly one member of the raw
// text does (a tree keeps one of several repeated keys, so repeats are not compared).
const json::value* singurul(const json::object& o, const ObiectBrut& brut, std::string_view cheie) {
    int numar = 0;
    for (const auto& m : brut.membri()) numar += egaleFaraMajuscule(m.cheie, cheie);
    if (numar != 1) return nullptr;
    for (const auto& m : o) {
        if (egaleFaraMajuscule(std::string_view(m.key().data(), m.key().size()), cheie))
            return &m.value();
    }
    return nullptr;
}

void comparaCuArbore(const Argumente& a, std::string_view arg) {
    json::parse_options optiuni;
    optiuni.allow_invalid_utf8 = true;
    json::error_code ec;
    const json::value v = json::parse(json::string_view(arg.data(), arg.size()), ec, {}, optiuni);
    if (ec || !v.is_object()) return;
    const json::object& o = v.get_object();
    const auto brut = ObiectBrut::Citeste(arg);
    VERIFICA(static_cast<bool>(brut));
    for (std::string_view cheie : {"path", "content", "command", "shell", "name", "markdown"}) {
        if (const json::value* x = singurul(o, brut.valoare, cheie)) {
            const std::string asteptat = x->is_string() ? std::string(x->get_string()) : "";
            VERIFICA(a.text(cheie) == asteptat);
        }
    }
    if (const json::value* x = singurul(o, brut.valoare, "append")) {
        VERIFICA(a.logic("append") == (x->is_bool() && x->get_bool()));
    }
    if (const json::value* x = singurul(o, brut.valoare, "max_results")) {
        const int64_t n = a.numar("max_results");
        if (x->is_int64()) VERIFICA(n == x->get_int64());
        if (x->is_double() && std::fabs(x->get_double()) < 1e15) {
            VERIFICA(n == static_cast<int64_t>(std::trunc(x->get_double())));
        }
        if (!x->is_number()) VERIFICA(n == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* date, size_t marime) {
    const std::string_view arg(reinterpret_cast<const char*>(date), marime);
    const Argumente a(arg);
    comparaCuArbore(a, arg);

    // The decoders answer before the extension check: on a refused path they only decode.
    const std::string excel = ScrieExcel("fuzz.txt", arg);
    VERIFICA(incepeCu(excel, "eroare: "));
    const std::string prezentare = ScriePowerPoint("fuzz.txt", arg);
    VERIFICA(incepeCu(prezentare, "eroare: "));
    return 0;
}
