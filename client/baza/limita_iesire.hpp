#pragma once
#include <cstddef>
#include <string>

namespace velmora {

inline constexpr size_t kLimitaIesire = 40000;

// Cuts a tool's output after 40000 bytes and marks the cut with "\n…(tăiat)".
std::string limitaIesire(std::string text);

}  // namespace velmora
