#pragma once
// `run_command`'s child process: one pipe for output and error, so their order is kept.
#include <string>
#include <vector>

namespace velmora {

// Runs `executabil` (looked up on the search path) with `argumente`, inheriting the
// environment and working folder, with empty input. Returns the joined output, followed by
// "\n[" + the runner's error text + "]" when the process could not start or did not succeed,
// or "(fără ieșire)" when there is nothing to show; capped like every tool output.
std::string RuleazaComanda(const std::string& executabil,
                           const std::vector<std::string>& argumente);

}  // namespace velmora
