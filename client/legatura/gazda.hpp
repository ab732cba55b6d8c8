#pragma once
// What the link needs from the application object that owns it. Keeping it abstract lets the
// link be tested without the whole application.
#include <chrono>
#include <string>

#include "comun/plic.hpp"

namespace velmora {

class GazdaLegatura {
  public:
    virtual ~GazdaLegatura() = default;

    // Sends a named event with one JSON payload to the page; nothing while no window is there.
    virtual void Emite(const std::string& nume, const std::string& json) = 0;

    // The session token, read under the application's lock.
    virtual std::string JetonCurent() = 0;
    // The server rejected the token: clear the session and forget the saved one.
    virtual void SesiuneRespinsa() = 0;

    // The re-attach gate.
    virtual void gataReatasarea() = 0;
    // True when the gate opened within `termen`.
    virtual bool AsteaptaReatasarea(std::chrono::milliseconds termen) = 0;

    // Approval step of a tool request.
    virtual bool trebuieAprobare(const std::string& convID, const std::string& unealta) = 0;
    virtual bool cereAprobare(const CereUnealta& cerere) = 0;

    // Uploads a file to the active server.
    virtual std::string TrimiteFisier(const std::string& cale) = 0;
};

}  // namespace velmora
