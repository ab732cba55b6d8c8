#pragma once
// The HTTP proxy named by the environment, read the way curl and most command-line tools read
// it: https_proxy/HTTPS_PROXY for secure addresses, http_proxy/HTTP_PROXY for plain ones, and
// no_proxy/NO_PROXY for the hosts that go direct.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "comun/eroare.hpp"

namespace velmora {

struct Proxy {
    std::string gazda;
    uint16_t port = 0;
    std::string autorizare;  // the value of a Proxy-Authorization header, or ""
};

// The proxy for a connection to `gazda`, none when it goes direct; an error when the variable
// holds something unusable (better to fail visibly than to bypass the proxy quietly).
Sau<std::optional<Proxy>> ProxyPentru(bool tls, std::string_view gazda);

// True when `gazda` matches the comma-separated list `lista` (exact or domain suffix; "*" is all).
bool FaraProxy(std::string_view lista, std::string_view gazda);

}  // namespace velmora
