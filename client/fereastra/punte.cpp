/*
 * Runs each call from the page on a pool thread and hands its answer, and any event, back to the
 * object's own thread through queued invocations. `cheama` copies its arguments, the worker calls
 * `ApeleazaOperatie` through a wrapper that turns any exception into a failed answer, and
 * `raspuns` is then emitted on the object's thread.
 */
#include "client/fereastra/punte.hpp"

#include <exception>

#include "client/aplicatie/operatii.hpp"

namespace velmora {
namespace {

// Upper bound on pool threads; calls beyond it wait in the pool's queue.
constexpr int kLucratoriMaxim = 256;

RaspunsOperatie apeleazaSigur(App& app, const std::string& operatie, const std::string& argumente) {
    // A call must settle even if something deep below throws after all.
    try {
        return ApeleazaOperatie(app, operatie, argumente);
    } catch (const std::exception& e) {
        // The exception's text becomes the answer's json, with ok false.
        return {false, e.what()};
    } catch (...) {
        return {false, "eroare necunoscută"};
    }
}

}  // namespace

Punte::Punte(App& app, QObject* parinte) : QObject(parinte), app_(app) {
    lucratori_.setMaxThreadCount(kLucratoriMaxim);
}

Punte::~Punte() {
    // Workers capture `this`, so every started call must return before the object goes.
    lucratori_.waitForDone();
}

void Punte::TrimiteEveniment(const std::string& nume, const std::string& json) {
    // Queued on `this`: the emit runs on the object's thread, and invocations from one thread keep
    // their order.
    QMetaObject::invokeMethod(
        this,
        [this, nume = QString::fromStdString(nume), json = QString::fromStdString(json)] {
            emit eveniment(nume, json);
        },
        Qt::QueuedConnection);
}

void Punte::cheama(const QString& id, const QString& operatie, const QString& argumenteJson) {
    lucratori_.start(
        [this, id, operatie = operatie.toStdString(), argumente = argumenteJson.toStdString()] {
            const RaspunsOperatie r = apeleazaSigur(app_, operatie, argumente);
            // `apeleazaSigur` always returns, so each call queues exactly one `raspuns`.
            QMetaObject::invokeMethod(
                this,
                [this, id, ok = r.ok, json = QString::fromStdString(r.json)] {
                    emit raspuns(id, ok, json);
                },
                Qt::QueuedConnection);
        });
}

}  // namespace velmora
