#pragma once
#include <chrono>

namespace velmora {

// Every timer of the client in one place, so that tests can shorten them.
struct Timpi {
    using ms = std::chrono::milliseconds;
    ms poarta{15000};       // wait at the re-attach gate
    ms raspuns{120000};     // answer to a remote call
    ms scriere{30000};      // write deadline of one envelope
    ms ping{30000};         // keep-alive interval
    ms termenPing{10000};   // write deadline of one ping
    ms pauza{3000};         // pause between connection attempts
    ms deschidere{3000};    // opening one address (TCP, TLS, upgrade)
    ms aprobare{600000};    // wait for the user's approval
    ms cautare{50000};      // file search deadline
    ms incarcare{1800000};  // one whole file upload
    ms imagine{30000};      // one whole server image fetch
};

}  // namespace velmora
