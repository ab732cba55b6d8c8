/*
 * Expands a leading tilde into the home folder, taken from HOME or else the password database,
 * then cleans the joined path lexically by splitting it on '/' and resolving '.' and '..' against
 * a stack of components.
 */
#include "client/baza/extinde.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace velmora {

std::string DosarAcasa() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

std::string curataCale(std::string_view cale) {
    if (cale.empty()) return ".";
    const bool absoluta = cale.front() == '/';
    std::vector<std::string_view> parti;
    size_t i = 0;
    // Using <= lets the part after the last '/' be read: for "a/b" the parts are "a" then "b",
    // after which i is 4 and the loop ends.
    while (i <= cale.size()) {
        size_t j = cale.find('/', i);
        if (j == std::string_view::npos) j = cale.size();
        const std::string_view p = cale.substr(i, j - i);
        i = j + 1;
        if (p.empty() || p == ".") continue;
        if (p == "..") {
            if (!parti.empty() && parti.back() != "..") {
                parti.pop_back();
            } else if (!absoluta) {
                parti.push_back(p);
            }
            continue;
        }
        parti.push_back(p);
    }
    std::string r = absoluta ? "/" : "";
    for (size_t k = 0; k < parti.size(); ++k) {
        if (k) r.push_back('/');
        r.append(parti[k]);
    }
    return r.empty() ? "." : r;
}

std::string extinde(std::string_view cale) {
    if (cale.empty() || cale.front() != '~') return std::string(cale);
    std::string unit = DosarAcasa();
    // The added '/' turns "~doc" into "<home>/doc" and, when no home is known, keeps the result
    // absolute.
    unit.push_back('/');
    unit.append(cale.substr(1));
    return curataCale(unit);
}

}  // namespace velmora
