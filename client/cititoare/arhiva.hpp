#pragma once
// Reading parts of an Office package. Every byte inflated during one read of a document is
// counted against one budget, so a small archive cannot make a reader inflate without end.
#include <zip.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "comun/eroare.hpp"

namespace velmora {

// What one document read may inflate, all parts together. Real packages stay far below it.
inline constexpr uint64_t kLimitaDezarhivare = 256ull << 20;

class Arhiva {
  public:
    // Opens the archive; the error carries the zip library's text.
    static Sau<Arhiva> Deschide(const std::string& cale, uint64_t buget = kLimitaDezarhivare);
    Arhiva() = default;
    Arhiva(Arhiva&& alta) noexcept;
    Arhiva& operator=(Arhiva&& alta) noexcept;
    Arhiva(const Arhiva&) = delete;
    Arhiva& operator=(const Arhiva&) = delete;
    ~Arhiva();

    // Names of every entry, in the archive's order.
    std::vector<std::string> Nume() const;

    // Hands the inflated bytes of the entry named exactly `nume` (the first such entry) to
    // `bucata` in pieces. `bucata` returns false to stop early; stopping is not an error.
    // Fails with "lipsește <nume>", with the zip library's text, or when the budget runs out.
    Eroare Curge(std::string_view nume, const std::function<bool(std::string_view)>& bucata);

    // True when the last failure of `Curge` was the budget running out.
    bool BugetDepasit() const { return depasit_; }

  private:
    zip_t* z_ = nullptr;
    uint64_t buget_ = 0;
    uint64_t ramas_ = 0;
    bool depasit_ = false;
};

// The whole entry, or the error of `Arhiva::Curge`.
Sau<std::string> continutZip(Arhiva& arhiva, std::string_view nume);

}  // namespace velmora
