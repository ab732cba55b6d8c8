#pragma once
// The Qt application object the tests share, and waiting on its event loop.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <functional>

namespace velmora::test {

inline QCoreApplication& aplicatieQt() {
    static int argc = 1;
    static char nume[] = "velmora_fereastra_test";
    static char* argv[] = {nume, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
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

}  // namespace velmora::test
