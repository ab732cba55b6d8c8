#pragma once
#include <string>

namespace velmora {

// Word, Excel and PowerPoint packages as Markdown-like text for the agent; errors are texts.
std::string CitesteOffice(const std::string& cale);

}  // namespace velmora
