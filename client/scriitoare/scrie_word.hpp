#pragma once
#include <string>

namespace velmora {

// Writes (or appends to) a Word document from Markdown; the result is a message for the agent.
std::string ScrieWord(const std::string& cale, const std::string& markdown, bool adauga);

}  // namespace velmora
