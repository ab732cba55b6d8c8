#include "client/fereastra/coaja_qt.hpp"

#include <QDesktopServices>
#include <QFileDialog>
#include <QThread>
#include <QUrl>
#include <functional>

#include "client/fereastra/punte.hpp"

namespace velmora {
namespace {

// Runs a dialog on the window's thread and waits for it. A worker blocks until the user
// answers; the UI thread itself calls straight through (a blocking hop to itself would hang).
QString peFirulFerestrei(QWidget& fereastra, const std::function<QString()>& dialog) {
    if (QThread::currentThread() == fereastra.thread()) return dialog();
    QString rezultat;
    QMetaObject::invokeMethod(&fereastra, dialog, Qt::BlockingQueuedConnection, &rezultat);
    return rezultat;
}

}  // namespace

CoajaQt::CoajaQt(Punte& punte, QWidget& fereastra) : punte_(punte), fereastra_(fereastra) {}

void CoajaQt::Emite(const std::string& nume, const std::string& json) {
    punte_.TrimiteEveniment(nume, json);
}

void CoajaQt::DeschideUrl(const std::string& url) {
    const QUrl adresa(QString::fromStdString(url), QUrl::StrictMode);
    if (!adresa.isValid()) return;
    QMetaObject::invokeMethod(
        &fereastra_, [adresa] { QDesktopServices::openUrl(adresa); }, Qt::QueuedConnection);
}

Sau<std::string> CoajaQt::AlegeFisier(const std::string& titlu) {
    QWidget* parinte = &fereastra_;
    const QString ales = peFirulFerestrei(fereastra_, [parinte, t = QString::fromStdString(titlu)] {
        return QFileDialog::getOpenFileName(parinte, t);
    });
    return {ales.toStdString(), {}};
}

Sau<std::string> CoajaQt::AlegeFolder(const std::string& titlu) {
    QWidget* parinte = &fereastra_;
    const QString ales = peFirulFerestrei(fereastra_, [parinte, t = QString::fromStdString(titlu)] {
        return QFileDialog::getExistingDirectory(parinte, t);
    });
    return {ales.toStdString(), {}};
}

}  // namespace velmora
