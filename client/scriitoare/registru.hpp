#pragma once
// A small XLSX workbook layer: make a new workbook or open an existing one, change cells and a
// few sheet settings, save it whole. Parts of an opened workbook that were not changed are
// saved byte for byte (styles, charts, drawings, other sheets, defined names). New sheets are
// written straight into their XML text as cells arrive in row order, so large new workbooks
// cost little more than their own XML.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "comun/eroare.hpp"

namespace velmora {

// The A1-style reference of column `coloana` and row `rand`, both counted from 1
// (column 2, row 3 gives "B3"). Columns past the format's last one still get letters; the
// cell operations refuse them.
std::string NumeCelula(uint32_t coloana, uint32_t rand);
// The letters of column `coloana` counted from 1 ("A", ..., "Z", "AA", ...).
std::string LitereColoana(uint32_t coloana);

// A cell style: a bold font and, when `umplere` is not empty, a solid fill of that RGB colour
// ("EFEAE0").
struct StilCelula {
    bool aldin = false;
    std::string umplere;
};

class Registru {
  public:
    // A workbook with exactly one sheet, "Sheet1".
    static Registru Nou();
    // Reads the workbook at `cale` (already expanded).
    static Sau<Registru> Deschide(const std::string& cale);

    Registru(Registru&&) noexcept;
    Registru& operator=(Registru&&) noexcept;
    ~Registru();

    // Sheet names in workbook order.
    std::vector<std::string> Foi() const;
    // Position of the active sheet in `Foi()`.
    int FoaieActiva() const;
    // Position of the sheet named `nume` (an exact match first, else one that differs only in
    // letter case, as the format treats names); -1 when there is none.
    int IndexFoaie(std::string_view nume) const;

    // Only the name in the workbook changes; formulas that name the old sheet are not rewritten.
    Eroare RedenumesteFoaie(std::string_view vechi, std::string_view nou);
    // Adds an empty sheet at the end; refuses the names the format refuses.
    Eroare FoaieNoua(std::string_view nume);

    // Cell contents. Text is stored inline in the sheet, so the shared-string part of an opened
    // workbook stays as it was. An existing cell keeps its style.
    Eroare SeteazaText(std::string_view foaie, std::string_view celula, std::string_view text);
    Eroare SeteazaNumar(std::string_view foaie, std::string_view celula, double numar);
    Eroare SeteazaLogic(std::string_view foaie, std::string_view celula, bool logic);
    // `formula` without its leading "=".
    Eroare SeteazaFormula(std::string_view foaie, std::string_view celula,
                          std::string_view formula);

    // Adds a cell format and returns its number for `SeteazaStil`.
    Sau<int> StilNou(const StilCelula& stil);
    // Gives every cell of the range from `prima` to `ultima` the style `stil`, making the
    // missing cells (empty) on the way.
    Eroare SeteazaStil(std::string_view foaie, std::string_view prima, std::string_view ultima,
                       int stil);
    // Freezes the first `coloane` columns and `randuri` rows. New sheets only.
    Eroare IngheataPanouri(std::string_view foaie, uint32_t coloane, uint32_t randuri);
    // Width of the columns from `prima` to `ultima` (letters), in characters of the default
    // font. New sheets only.
    Eroare LatimeColoane(std::string_view foaie, std::string_view prima, std::string_view ultima,
                         double latime);
    // The sheet shown on opening.
    Eroare SeteazaFoaieActiva(int index);
    // Asks the reader to recalculate every formula when it opens the workbook.
    void CalculLaDeschidere();

    // Writes the whole workbook to `cale` through a temporary file renamed over it. The
    // workbook's contents are handed to the writer: nothing may be done with it afterwards.
    Eroare Salveaza(const std::string& cale);

    struct Date;

  private:
    explicit Registru(std::unique_ptr<Date> date);
    std::unique_ptr<Date> date_;
};

}  // namespace velmora
