#pragma once
// The system's credential store through QtKeychain (Secret Service on Linux, Keychain on macOS).
#include <QObject>
#include <QThread>

#include "client/aplicatie/depozit_secrete.hpp"

namespace velmora {

class DepozitQtKeychain : public DepozitSecrete {
  public:
    // Needs a QCoreApplication; callable from any thread except its own.
    DepozitQtKeychain();
    ~DepozitQtKeychain() override;

    Eroare Pune(const std::string& serviciu, const std::string& cont,
                const std::string& secret) override;
    Sau<std::string> Ia(const std::string& serviciu, const std::string& cont) override;
    Eroare Sterge(const std::string& serviciu, const std::string& cont) override;

  private:
    // Every job runs on this one thread: QtKeychain queues its jobs in one object that is not
    // safe across threads, and the backends deliver their answers through that thread's loop.
    QThread fir_;
    QObject context_;
};

}  // namespace velmora
