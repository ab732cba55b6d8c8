/*
 * Keeps secrets in the system keychain through QtKeychain, on a thread of its own. The constructor
 * moves context_ onto fir_ and starts it. Pune, Ia and Sterge each go through executa, which
 * queues the job onto that thread and blocks the caller until the job's finished signal settles a
 * promise. The destructor stops the thread's loop and waits for it.
 */
#include "client/fereastra/depozit_qtkeychain.hpp"

#include <qt6keychain/keychain.h>
#include <functional>
#include <future>

namespace velmora {
namespace {

// Runs one job on the store's thread and waits for its end. `pregateste` fills the job in
// before it starts; `citeste` takes its answer when it succeeded.
template <class Job>
Eroare executa(QObject& context, const std::string& serviciu, const std::string& cont,
               const std::function<void(Job&)>& pregateste,
               const std::function<void(Job&)>& citeste) {
    // The lambdas hold references to locals here, which stay valid because executa does not return
    // before finished sets the promise.
    std::promise<Eroare> terminat;
    auto rezultat = terminat.get_future();
    QMetaObject::invokeMethod(
        &context,
        [&] {
            // QtKeychain deletes the job after `finished`.
            auto* j = new Job(QString::fromStdString(serviciu));
            j->setAutoDelete(true);
            // There is no fallback to plain, unencrypted storage when no keychain is available;
            // the job fails instead.
            j->setInsecureFallback(false);
            j->setKey(QString::fromStdString(cont));
            pregateste(*j);
            QObject::connect(j, &QKeychain::Job::finished, [&terminat, &citeste, j] {
                if (j->error() != QKeychain::NoError) {
                    terminat.set_value(Eroare::cu(j->errorString().toStdString()));
                    return;
                }
                citeste(*j);
                terminat.set_value({});
            });
            j->start();
        },
        Qt::QueuedConnection);
    // Blocks the caller until the job ends; called on fir_ itself, it would wait for a job that
    // thread could never start.
    return rezultat.get();
}

template <class Job>
void nimic(Job&) {}

}  // namespace

DepozitQtKeychain::DepozitQtKeychain() {
    fir_.setObjectName(QStringLiteral("velmora-chei"));
    context_.moveToThread(&fir_);
    fir_.start();
}

DepozitQtKeychain::~DepozitQtKeychain() {
    fir_.quit();
    fir_.wait();
}

Eroare DepozitQtKeychain::Pune(const std::string& serviciu, const std::string& cont,
                               const std::string& secret) {
    using Job = QKeychain::WritePasswordJob;
    return executa<Job>(
        context_, serviciu, cont,
        [&secret](Job& j) { j.setTextData(QString::fromStdString(secret)); }, nimic<Job>);
}

Sau<std::string> DepozitQtKeychain::Ia(const std::string& serviciu, const std::string& cont) {
    using Job = QKeychain::ReadPasswordJob;
    Sau<std::string> r;
    r.eroare = executa<Job>(context_, serviciu, cont, nimic<Job>,
                            [&r](Job& j) { r.valoare = j.textData().toStdString(); });
    return r;
}

Eroare DepozitQtKeychain::Sterge(const std::string& serviciu, const std::string& cont) {
    using Job = QKeychain::DeletePasswordJob;
    return executa<Job>(context_, serviciu, cont, nimic<Job>, nimic<Job>);
}

}  // namespace velmora
