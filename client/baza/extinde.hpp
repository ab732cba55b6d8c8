#pragma once
#include <string>
#include <string_view>

namespace velmora {

// The user's home folder, or the empty text when it cannot be determined.
std::string DosarAcasa();

// Puts the user's home folder in place of one leading "~"; every tool passes its paths here.
std::string extinde(std::string_view cale);

// Lexical cleaning: repeated separators collapsed, "." dropped, each ".." removed together with
// the component before it, no trailing separator.
std::string curataCale(std::string_view cale);

}  // namespace velmora
