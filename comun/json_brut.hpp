#pragma once
// Reading JSON objects the way the protocol wants: keys matched without regard to letter case,
// unknown keys ignored, and raw values kept exactly as the peer wrote them (no tree is built,
// so a 64 MiB answer costs one copy of its payload at most).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comun/eroare.hpp"

namespace velmora {

// The deepest nesting accepted. The parser recurses once per level, and the threads that read
// peers' messages may have stacks of 512 KiB (secondary threads on macOS); a thousand levels
// stay well inside that, sanitizers included, and far above what any record needs.
inline constexpr size_t kAdancimeJson = 1000;

// True when `text` is one valid JSON value (surrounding white space allowed) nested at most
// `kAdancimeJson` levels; with `numereFinite`, also every number fits a double (1e999 is valid
// JSON but no double).
bool JsonValid(std::string_view text, bool numereFinite = false);

// Just past the value that starts at `i` of a text that `JsonValid` accepted.
size_t SfarsitValoareJson(std::string_view text, size_t i);

class ObiectBrut {
  public:
    struct Membru {
        std::string cheie;
        std::string_view valoare;  // raw text, a view into the parsed input
    };

    // Reads the object in `text`; fails when it is not valid JSON or not an object.
    // The result refers to `text`, which must outlive it.
    static Sau<ObiectBrut> Citeste(std::string_view text);

    // The raw value under `cheie`: an exact match first, else the last one that differs only in
    // letter case (ASCII).
    std::optional<std::string_view> brut(std::string_view cheie) const;
    const std::vector<Membru>& membri() const { return membri_; }

    // Typed reads. A missing key or a JSON null leaves `valoare` as it was and counts as
    // success; a value of another JSON type is an error.
    Eroare text(std::string_view cheie, std::string& valoare) const;
    Eroare logic(std::string_view cheie, bool& valoare) const;
    Eroare intreg(std::string_view cheie, int64_t& valoare) const;
    // Stores the raw value (any JSON type, null included) as text.
    void brut(std::string_view cheie, std::string& valoare) const;

  private:
    std::vector<Membru> membri_;
};

// Decodes one raw JSON string value (with its quotes); nullopt when it is not a string.
std::optional<std::string> DecodeazaText(std::string_view brut);

}  // namespace velmora
