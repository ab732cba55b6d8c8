#include "client/fereastra/depozit_qtkeychain.hpp"

#include <qt6keychain/keychain.h>
#include <future>

namespace velmora {
namespace {

Eroare eroareDin(const QKeychain::Job& lucrare) {
    if (lucrare.error() == QKeychain::NoError) return {};
    return Eroare::cu(lucrare.errorString().toStdString());
}

// A job with its service and account; QtKeychain deletes it after `finished`.
template <class Job>
Job* lucrareNoua(const std::string& serviciu, const std::string& cont) {
    auto* j = new Job(QString::fromStdString(serviciu));
    j->setAutoDelete(true);
    j->setInsecureFallback(false);
    j->setKey(QString::fromStdString(cont));
    return j;
}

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

void DepozitQtKeychain::ruleaza(const Lucrare& lucrare) {
    std::promise<void> terminat;
    auto rezultat = terminat.get_future();
    QMetaObject::invokeMethod(
        &context_, [&lucrare, &terminat] { lucrare([&terminat] { terminat.set_value(); }); },
        Qt::QueuedConnection);
    rezultat.wait();
}

Eroare DepozitQtKeychain::Pune(const std::string& serviciu, const std::string& cont,
                               const std::string& secret) {
    Eroare e;
    ruleaza([&](std::function<void()> gata) {
        auto* j = lucrareNoua<QKeychain::WritePasswordJob>(serviciu, cont);
        j->setTextData(QString::fromStdString(secret));
        QObject::connect(j, &QKeychain::Job::finished, [&e, gata](QKeychain::Job* t) {
            e = eroareDin(*t);
            gata();
        });
        j->start();
    });
    return e;
}

Sau<std::string> DepozitQtKeychain::Ia(const std::string& serviciu, const std::string& cont) {
    Sau<std::string> r;
    ruleaza([&](std::function<void()> gata) {
        auto* j = lucrareNoua<QKeychain::ReadPasswordJob>(serviciu, cont);
        QObject::connect(j, &QKeychain::Job::finished, [&r, gata](QKeychain::Job* t) {
            r.eroare = eroareDin(*t);
            if (!r.eroare)
                r.valoare = static_cast<QKeychain::ReadPasswordJob*>(t)->textData().toStdString();
            gata();
        });
        j->start();
    });
    return r;
}

Eroare DepozitQtKeychain::Sterge(const std::string& serviciu, const std::string& cont) {
    Eroare e;
    ruleaza([&](std::function<void()> gata) {
        auto* j = lucrareNoua<QKeychain::DeletePasswordJob>(serviciu, cont);
        QObject::connect(j, &QKeychain::Job::finished, [&e, gata](QKeychain::Job* t) {
            e = eroareDin(*t);
            gata();
        });
        j->start();
    });
    return e;
}

}  // namespace velmora
