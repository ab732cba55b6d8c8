#pragma once
// The window shell as the core sees it. The product passes the Qt shell; tests pass fakes.
#include <string>

#include "comun/eroare.hpp"

namespace velmora {

class Coaja {
public:
    virtual ~Coaja() = default;
    // A named event with one JSON payload, to every listener of the page. Any thread.
    virtual void Emite(const std::string& nume, const std::string& json) = 0;
    // Opens a URL with the system's default handler. Any thread.
    virtual void DeschideUrl(const std::string& url) = 0;
    // Modal dialogs; the empty text when cancelled. Any thread: the shell moves them to its own.
    virtual Sau<std::string> AlegeFisier(const std::string& titlu) = 0;
    virtual Sau<std::string> AlegeFolder(const std::string& titlu) = 0;
};

}  // namespace velmora
