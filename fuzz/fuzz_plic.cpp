// Envelopes and the records inside them, as a peer may send them: whatever the bytes, reading
// never crashes, and whatever is read is written back to the same fields.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "comun/json_brut.hpp"
#include "comun/json_text.hpp"
#include "comun/plic.hpp"
#include "fuzz/verifica.hpp"

namespace {

using namespace velmora;

// Text goes out as valid UTF-8, so only text that already was one comes back unchanged.
bool acelasiText(const std::string& citit, const std::string& inapoi) {
    return Utf8Valid(citit) != citit || citit == inapoi;
}

void citesteDate(const Plic& p) {
    if (p.Date.empty()) return;
    // A raw value is stored as the peer wrote it, so it must be valid JSON on its own.
    VERIFICA(JsonValid(p.Date));
    if (auto a = CitesteApel(p.Date)) {
        const auto b = CitesteApel(ScrieApel(a.valoare));
        VERIFICA(b && acelasiText(a.valoare.Metoda, b.valoare.Metoda) &&
                 b.valoare.Arg == a.valoare.Arg);
    }
    if (auto r = CitesteRezultat(p.Date)) {
        const auto b = CitesteRezultat(ScrieRezultat(r.valoare));
        VERIFICA(b && b.valoare.Respins == r.valoare.Respins &&
                 acelasiText(r.valoare.Text, b.valoare.Text));
    }
    if (auto c = CitesteCereUnealta(p.Date)) {
        const auto b = CitesteCereUnealta(ScrieCereUnealta(c.valoare));
        VERIFICA(b && b.valoare.Arg == c.valoare.Arg && b.valoare.Adaugate == c.valoare.Adaugate &&
                 b.valoare.Sterse == c.valoare.Sterse &&
                 b.valoare.CereAprobare == c.valoare.CereAprobare);
    }
    if (auto e = CitesteEvenimentConv(p.Date)) {
        const auto b = CitesteEvenimentConv(ScrieEvenimentConv(e.valoare));
        VERIFICA(b && (b.valoare.Ev == e.valoare.Ev || e.valoare.Ev.empty()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* date, size_t marime) {
    const std::string_view mesaj(reinterpret_cast<const char*>(date), marime);
    const auto p = CitestePlic(mesaj);
    if (!p) return 0;
    citesteDate(p.valoare);
    // Writing what was read and reading it again gives the same envelope.
    const auto inapoi = CitestePlic(ScriePlic(p.valoare));
    VERIFICA(static_cast<bool>(inapoi));
    VERIFICA(inapoi.valoare.Date == p.valoare.Date);
    VERIFICA(acelasiText(p.valoare.Fel, inapoi.valoare.Fel) &&
             acelasiText(p.valoare.ID, inapoi.valoare.ID) &&
             acelasiText(p.valoare.Er, inapoi.valoare.Er));
    return 0;
}
