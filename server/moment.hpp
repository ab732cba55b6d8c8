#pragma once
// The service's timestamps: the current time in UTC, RFC 3339 to the second.
#include <ctime>
#include <string>

namespace velmora {

inline std::string MomentUtc() {
    const std::time_t t = std::time(nullptr);
    std::tm u{};
    gmtime_r(&t, &u);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%SZ", &u);
    return b;
}

}  // namespace velmora
