// The dialogs: a worker waits for the user's choice on the UI thread; the UI thread itself
// calls straight through.
#include "client/fereastra/coaja_qt.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QFileDialog>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/aplicatie/app.hpp"
#include "client/fereastra/punte.hpp"
#include "client/fereastra/qt_test.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The file dialog currently shown modally, or null when no modal widget is open or it is not a
// QFileDialog.
QFileDialog* dialogDeschis() {
    return qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
}

class CoajaQtTest : public ::testing::Test {
  protected:
    CoajaQtTest() {
        char sablon[] = "/tmp/velmora-dialog-XXXXXX";
        // mkdtemp fills in the XXXXXX in place; canonical puts the folder in resolved form, the
        // form the tests then compare against the chosen paths.
        dosar_ = fs::canonical(::mkdtemp(sablon)).string();
    }
    ~CoajaQtTest() override { fs::remove_all(dosar_); }

    // Runs `alege` on a worker and lets `raspunde` answer the dialog it opens. The dialog runs
    // its own loop on the UI thread, so it is answered from a timer of that loop.
    Sau<std::string> dinLucrator(const std::function<Sau<std::string>()>& alege,
                                 const QString& titlu,
                                 const std::function<void(QFileDialog&)>& raspunde) {
        QString titluVazut;
        QWidget* parinteVazut = nullptr;
        QTimer ceas;
        // Polls every 20 ms until the worker's dialog is up. It stops before answering so it
        // answers only once, and it records the title and parent for the checks below.
        QObject::connect(&ceas, &QTimer::timeout, [&] {
            QFileDialog* d = dialogDeschis();
            if (!d) return;
            ceas.stop();
            titluVazut = d->windowTitle();
            parinteVazut = d->parentWidget();
            raspunde(*d);
        });
        ceas.start(20);

        std::atomic<bool> gata{false};
        Sau<std::string> rezultat;
        // The worker blocks inside alege until the dialog closes, while this thread, which shows
        // that dialog, keeps waiting without blocking.
        std::thread lucrator([&] {
            rezultat = alege();
            gata = true;
        });
        EXPECT_TRUE(test::ruleazaPana([&] { return gata.load(); }));
        // On a timeout the open dialog is rejected, so the worker's call returns and join cannot
        // hang.
        if (!gata) {
            if (QFileDialog* d = dialogDeschis()) d->reject();
        }
        lucrator.join();
        EXPECT_EQ(titluVazut, titlu);
        EXPECT_EQ(parinteVazut, &fereastra_);
        return rezultat;
    }

    // Members are built in declaration order: the application before any widget, and punte_ and
    // fereastra_ before coaja_, which keeps references to both.
    QApplication& qt_ = test::aplicatieQt();  // before any widget
    std::string dosar_;
    test::DepozitIndisponibil depozit_;
    App app_{{}, depozit_, ""};
    Punte punte_{app_};
    QWidget fereastra_;
    CoajaQt coaja_{punte_, fereastra_};
};

TEST_F(CoajaQtTest, AFileChosenOnTheUiThreadReachesTheWaitingWorker) {
    const std::string fisier = dosar_ + "/raport.txt";
    // The open dialog only accepts a file that exists.
    std::ofstream(fisier) << "x";
    const auto r = dinLucrator([this] { return coaja_.AlegeFisier("Alege un fișier"); },
                               QString::fromUtf8("Alege un fișier"),
                               [&](QFileDialog& d) {
                                   d.setDirectory(QString::fromStdString(dosar_));
                                   d.selectFile(QString::fromStdString(fisier));
                                   static_cast<QDialog&>(d).accept();
                               });
    EXPECT_FALSE(r.eroare);
    EXPECT_EQ(r.valoare, fisier);
}

TEST_F(CoajaQtTest, AChosenFolderReachesTheWaitingWorker) {
    fs::create_directory(dosar_ + "/documente");
    const auto r = dinLucrator([this] { return coaja_.AlegeFolder("Alege un folder"); },
                               QStringLiteral("Alege un folder"),
                               [&](QFileDialog& d) {
                                   d.setDirectory(QString::fromStdString(dosar_));
                                   d.selectFile(QString::fromStdString(dosar_ + "/documente"));
                                   static_cast<QDialog&>(d).accept();
                               });
    EXPECT_FALSE(r.eroare);
    EXPECT_EQ(r.valoare, dosar_ + "/documente");
}

TEST_F(CoajaQtTest, ACancelledDialogGivesTheEmptyText) {
    const auto r =
        dinLucrator([this] { return coaja_.AlegeFolder("Alege un folder"); },
                    QStringLiteral("Alege un folder"), [](QFileDialog& d) { d.reject(); });
    EXPECT_FALSE(r.eroare);
    EXPECT_EQ(r.valoare, "");
}

// A blocking hop from the UI thread to itself would hang; the call must go straight through.
TEST_F(CoajaQtTest, TheUiThreadItselfCanOpenADialog) {
    bool gata = false;
    Sau<std::string> r;
    // Runs the call from inside the event loop, on the UI thread. The inner timer fires within the
    // dialog's own loop and rejects it, so AlegeFisier returns.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(50, [] {
            if (QFileDialog* d = dialogDeschis()) d->reject();
        });
        r = coaja_.AlegeFisier("Alege un fișier");
        gata = true;
    });
    // Had the call tried a blocking hop to its own thread, gata would never be set and this wait
    // would fail.
    ASSERT_TRUE(test::ruleazaPana([&] { return gata; }));
    EXPECT_EQ(r.valoare, "");
}

}  // namespace
}  // namespace velmora
