#pragma once
#include <string>
#include <string_view>

namespace velmora {

// Runs one tool; every outcome, failures included, is a text for the agent.
std::string ExecutaLocal(std::string_view unealta, std::string_view arg);

// The whole content of the file at the expanded path, or "" when it cannot be read.
std::string CitesteVechi(std::string_view cale);

}  // namespace velmora
