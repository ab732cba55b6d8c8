#pragma once
// The page's operations by name: positional JSON arguments in, a JSON result or an error text
// out. The window shell's bridge calls this on a worker thread.
#include <string>
#include <string_view>
#include <vector>

#include "client/aplicatie/app.hpp"

namespace velmora {

struct RaspunsOperatie {
    bool ok = false;
    std::string json;  // the result as JSON when ok, else the error text
};

// `argumente` is a JSON array of positional arguments ("" counts as none).
RaspunsOperatie ApeleazaOperatie(App& app, std::string_view operatie, std::string_view argumente);

// Built once at start, before any thread can call.
void ConstruiesteTabelulOperatiilor();

// Every operation name the page may call.
std::vector<std::string> NumeOperatii();

}  // namespace velmora
