#pragma once
// The Qt application object the tests share, and waiting on its event loop.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <functional>

#include "client/aplicatie/depozit_secrete.hpp"

namespace velmora::test {

// Widgets without a display: the dialogs run on Qt's own offscreen platform.
inline QApplication& aplicatieQt() {
    static int argc = 1;
    static char nume[] = "velmora_fereastra_test";
    static char* argv[] = {nume, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Runs the event loop until `gata` holds or `ms` pass; returns whether it held.
inline bool ruleazaPana(const std::function<bool()>& gata, int ms = 5000) {
    QElapsedTimer ceas;
    ceas.start();
    while (!gata()) {
        if (ceas.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A credential store that is never available.
class DepozitIndisponibil : public DepozitSecrete {
  public:
    Eroare Pune(const std::string&, const std::string&, const std::string&) override {
        return Eroare::cu("indisponibil");
    }
    Sau<std::string> Ia(const std::string&, const std::string&) override {
        return {{}, Eroare::cu("indisponibil")};
    }
    Eroare Sterge(const std::string&, const std::string&) override { return {}; }
};

}  // namespace velmora::test
