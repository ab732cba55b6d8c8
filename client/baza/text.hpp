#pragma once
#include <string_view>

namespace velmora {

// `text` without the white space (ASCII and Unicode White_Space) at either end.
std::string_view taieSpatii(std::string_view text);

}  // namespace velmora
