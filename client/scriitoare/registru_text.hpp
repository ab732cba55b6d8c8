#pragma once
// Text helpers of the workbook layer and the Excel writer.
#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// `text` with the characters XML cannot hold and invalid UTF-8 replaced by U+FFFD, nothing
// escaped (for text handed to an XML tree, which escapes on output).
std::string caractereXml(std::string_view text);

// Number of characters (code points; an invalid byte counts as one).
size_t numarCaractere(std::string_view text);
// Length in UTF-16 units, the unit of the format's limits on names and cell text.
size_t lungimeUtf16(std::string_view text);
// `text` with letters folded to lower case (ASCII, Latin, Greek, Cyrillic), for comparing sheet
// names the way the format does.
std::string faraMajuscule(std::string_view text);

}  // namespace velmora
