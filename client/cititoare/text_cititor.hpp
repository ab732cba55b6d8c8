#pragma once
#include "client/baza/text.hpp"
// Small text helpers shared by the readers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A whole number written as an optional sign and decimal digits, nothing else; nullopt when
// it is not one or does not fit in 64 bits.
std::optional<int64_t> intreg(std::string_view text);

// One row of a pipe table. Cells are kept as (column, text), columns from 1, sorted, so that a
// cell far to the right costs no memory for the empty cells before it.
struct RandTabel {
    size_t lungime = 0;
    std::vector<std::pair<size_t, std::string>> celule;

    // Puts `text` at `coloana`, overwriting what is there; padding is implied.
    void pune(size_t coloana, std::string text);
    // Puts `text` after the last column.
    void adauga(std::string text) { pune(lungime + 1, std::move(text)); }
};

// Appends the pipe table of `randuri` (or "(gol)") to `iesire`, stopping once `iesire` is longer
// than `limita` bytes: the rest would be cut anyway.
void scrieTabel(std::string& iesire, const std::vector<RandTabel>& randuri, size_t limita);

// The pipe table of `randuri` as text, or "(gol)".
std::string tabelMD(const std::vector<std::vector<std::string>>& randuri);

}  // namespace velmora
