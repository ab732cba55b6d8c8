#include "client/fereastra/ruleaza.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "client/aplicatie/app.hpp"
#include "client/aplicatie/sesiune.hpp"
#include "client/fereastra/depozit_qtkeychain.hpp"
#include "client/fereastra/fereastra.hpp"
#include "client/fereastra/punte.hpp"
#include "client/fereastra/schema_pagina.hpp"

namespace velmora {
namespace {

QtMessageHandler mesajeQt = nullptr;

// Qt ends the process with abort() when it cannot start (no display, no platform plugin);
// the shell reports that like any other failure to start: the reason, then status 1.
void laMesajQt(QtMsgType tip, const QMessageLogContext& context, const QString& text) {
    if (tip != QtFatalMsg) {
        mesajeQt(tip, context, text);
        return;
    }
    std::fprintf(stderr, "velmora: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

int ruleaza(const char* program, std::vector<std::string> adrese) {
    InregistreazaSchema();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    // Our own options are already read: Qt sees only the program's name (and, on X11, the
    // instance half of the window class). Its platform comes from QT_QPA_PLATFORM.
    static char nume[] = "-name";
    static char velmora[] = "Velmora";
    static char* argumenteQt[] = {const_cast<char*>(program), nume, velmora, nullptr};
    static int numarQt = 3;
    auto qt = std::make_unique<QApplication>(numarQt, argumenteQt);
    QGuiApplication::setDesktopFileName(QStringLiteral("Velmora"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictograma/velmora.png")));

    DepozitQtKeychain depozit;
    App app(std::move(adrese), depozit, fisierSesiune());
    Punte punte(app);
    int cod = 0;
    {
        Fereastra fereastra(app, punte);
        fereastra.Porneste();
        cod = qt->exec();
    }
    // The page's storage is written out as the engine shuts down with the QApplication. The
    // application object is not torn down: its connection task and any call still waiting
    // run until the process ends, which is now.
    qt.reset();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(cod);
}

}  // namespace

int RuleazaFereastra(const char* program, std::vector<std::string> adrese) {
    mesajeQt = qInstallMessageHandler(laMesajQt);
    try {
        return ruleaza(program, std::move(adrese));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "velmora: fereastra nu a putut porni\n");
    }
    return 1;
}

}  // namespace velmora
