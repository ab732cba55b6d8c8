#pragma once
#include <string>

namespace velmora {

// A PDF file's text for the agent; errors are texts.
std::string CitestePdf(const std::string& cale);

}  // namespace velmora
