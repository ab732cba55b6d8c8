#pragma once
#include <string>
#include <string_view>

namespace velmora {

// Writes a PowerPoint presentation from the tool's raw JSON argument; the result is a message
// for the agent.
std::string ScriePowerPoint(const std::string& cale, std::string_view argumente);

}  // namespace velmora
