#pragma once
#include <string>
#include <string_view>

namespace velmora {

// Writes an Excel workbook from the tool's raw JSON argument; the result is a message for the
// agent.
std::string ScrieExcel(const std::string& cale, std::string_view argumente);

}  // namespace velmora
