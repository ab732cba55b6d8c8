#pragma once
// Restarting the stand-in service on the port it had, as a service that crashed and came back
// would; and waiting for a condition without sleeping through a fixed time.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "server/serviciu.hpp"

namespace velmora {

template <class F>
bool Pana(std::chrono::milliseconds termen, F conditie) {
    const auto capat = std::chrono::steady_clock::now() + termen;
    while (!conditie()) {
        if (std::chrono::steady_clock::now() > capat) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Stops `vechi` and starts a new service with `o` on its port; nullptr when the port stays
// taken. Without a state file the new one knows nothing of the old one's users.
inline std::unique_ptr<Serviciu> RepornestePeAcelasiPort(Serviciu& vechi, OptiuniServiciu o) {
    o.port = vechi.Port();
    vechi.Opreste();
    for (int i = 0; i < 200; ++i) {
        auto nou = std::make_unique<Serviciu>(o);
        if (!nou->Porneste()) return nou;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

}  // namespace velmora
