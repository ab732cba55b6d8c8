#pragma once
#include <string>
#include <string_view>
#include <utility>

namespace velmora {

// The document-property parts of a package: "docProps/core.xml" (title, creator, created and
// modified now, in UTC) and "docProps/app.xml" (the application's name).
std::pair<std::string, std::string> proprietati(std::string_view titluDocument,
                                                std::string_view aplicatie);

}  // namespace velmora
