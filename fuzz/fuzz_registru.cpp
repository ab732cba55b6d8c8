// The workbook layer on a package it did not write: opening either fails cleanly or gives a
// workbook whose cells can be changed and that, once saved, opens again with the same sheets.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/scriitoare/registru.hpp"
#include "fuzz/pachet.hpp"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* date, size_t marime) {
    const std::string cale = velmora::fuzz::scriePachet(
        std::string_view(reinterpret_cast<const char*>(date), marime), "intrare.xlsx");
    auto deschis = Registru::Deschide(cale);
    if (!deschis) {
        VERIFICA(!deschis.eroare.text().empty());
        return 0;
    }
    Registru& r = deschis.valoare;
    std::vector<std::string> foi = r.Foi();
    const int activa = r.FoaieActiva();
    for (size_t i = 0; i < foi.size(); ++i) VERIFICA(r.IndexFoaie(foi[i]) >= 0);

    // The edits of a cells call: the active sheet, a new one, text, a number, a formula.
    const std::string foaie = activa >= 0 && static_cast<size_t>(activa) < foi.size()
                                  ? foi[static_cast<size_t>(activa)]
                                  : std::string();
    r.SeteazaText(foaie, "B2", "fuzz");
    r.SeteazaNumar(foaie, "A1", 2.5);
    r.SeteazaFormula(foaie, "C3", "A1*2");
    if (!r.FoaieNoua("Fuzz")) foi.push_back("Fuzz");
    r.SeteazaLogic("Fuzz", "AA10", true);
    r.CalculLaDeschidere();
    VERIFICA(r.Foi() == foi);

    const std::string iesire = velmora::fuzz::dosarLucru() + "/iesire.xlsx";
    if (Eroare e = r.Salveaza(iesire)) return 0;
    auto redeschis = Registru::Deschide(iesire);
    VERIFICA(static_cast<bool>(redeschis));
    VERIFICA(redeschis.valoare.Foi() == foi);
    return 0;
}
