#pragma once
// A tool's argument object read with fixed key types: a key that is missing, or holds another
// JSON type, counts as the empty value of its type. Decoding never fails and runs nothing.
#include <cstdint>
#include <string>
#include <string_view>

#include "comun/json_brut.hpp"

namespace velmora {

class Argumente {
  public:
    // `arg` must outlive the object; anything but a JSON object leaves every key missing.
    explicit Argumente(std::string_view arg);

    std::string text(std::string_view cheie) const;
    bool logic(std::string_view cheie) const;
    // A JSON number truncated toward zero (clamped to the 64-bit range); anything else is 0.
    int64_t numar(std::string_view cheie) const;

  private:
    ObiectBrut obiect_;
};

}  // namespace velmora
