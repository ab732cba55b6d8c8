#pragma once
// Writing JSON by hand keeps raw values byte for byte and avoids building a tree for every
// envelope. Text is written as UTF-8; invalid sequences become U+FFFD so that the peer always
// receives valid JSON.
#include <string>
#include <string_view>

namespace velmora {

// Appends `text` to `iesire` as a quoted JSON string.
void ScrieTextJson(std::string& iesire, std::string_view text);
std::string TextJson(std::string_view text);

// Replaces every invalid UTF-8 sequence by U+FFFD.
std::string Utf8Valid(std::string_view text);

}  // namespace velmora
