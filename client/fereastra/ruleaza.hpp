#pragma once
// The window shell's life: Qt, the credential store, the application object and the window.
#include <string>
#include <vector>

namespace velmora {

// Returns only if the shell cannot start (with status 1, after writing why to standard
// error); otherwise the process ends when the window closes, with the event loop's status.
int RuleazaFereastra(const char* program, std::vector<std::string> adrese);

}  // namespace velmora
