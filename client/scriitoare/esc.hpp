#pragma once
#include <string>
#include <string_view>

namespace velmora {

// `text` made safe as XML character data: markup characters and tab, line feed and carriage
// return as references; characters XML 1.0 does not allow and bytes that are not valid UTF-8
// become U+FFFD.
std::string esc(std::string_view text);
// The same, appended to `iesire` (the writers build whole parts in one string).
void adaugaEsc(std::string& iesire, std::string_view text);

}  // namespace velmora
