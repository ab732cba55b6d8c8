#pragma once
// Timers short enough for tests on loopback.
#include <chrono>

#include "client/baza/timpi.hpp"

namespace velmora {

inline Timpi timpiScurte() {
    using namespace std::chrono_literals;
    Timpi t;
    t.poarta = 1500ms;
    t.raspuns = 3s;
    t.pauza = 100ms;
    t.deschidere = 1s;
    t.aprobare = 2s;
    return t;
}

}  // namespace velmora
