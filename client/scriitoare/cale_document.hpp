#pragma once
#include <string_view>

namespace velmora {

// The extension of a path: from the last "." after the last "/" to the end; empty when the last
// element has no dot.
std::string_view extensieCale(std::string_view cale);

// True when the path's extension is `extensie` (".docx", ...), whatever the letter case.
bool areExtensia(std::string_view cale, std::string_view extensie);

// The last element of the path without its extension ("/x/Raport.docx" gives "Raport").
std::string_view numeDocument(std::string_view cale);

}  // namespace velmora
