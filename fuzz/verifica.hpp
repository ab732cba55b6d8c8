#pragma once
// A broken property is a crash for libFuzzer; the message names it before the abort.
#include <cstdio>
#include <cstdlib>

namespace velmora::fuzz {

[[noreturn]] inline void incalcata(const char* conditie, const char* fisier, int linie) {
    std::fprintf(stderr, "%s:%d: proprietate încălcată: %s\n", fisier, linie, conditie);
    std::abort();
}

}  // namespace velmora::fuzz

#define VERIFICA(conditie) \
    ((conditie) ? void() : ::velmora::fuzz::incalcata(#conditie, __FILE__, __LINE__))
