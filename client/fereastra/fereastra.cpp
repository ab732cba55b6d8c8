#include "client/fereastra/fereastra.hpp"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "client/aplicatie/app.hpp"
#include "client/fereastra/punte.hpp"
#include "client/fereastra/schema_pagina.hpp"

namespace velmora {
namespace {

const QColor kFundal(247, 244, 238);

// The bridge reaches every operation of the application, so only the embedded page may run in
// the view. A link the user follows to an "https://" address opens in the system's browser,
// as `DeschideLink` would; every other navigation away (frames, scripts, redirects) is refused.
class PaginaProprie : public QWebEnginePage {
  public:
    using QWebEnginePage::QWebEnginePage;

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType tip,
                                 bool cadruPrincipal) override {
        if (url.scheme() == QLatin1String(kSchema) && url.host() == QLatin1String(kGazda)) {
            return true;
        }
        if (url.scheme() == QLatin1String("https") && cadruPrincipal &&
            tip == NavigationTypeLinkClicked) {
            QDesktopServices::openUrl(url);
        }
        return false;
    }
};

}  // namespace

Fereastra::Fereastra(App& app, Punte& punte) : app_(app), coaja_(punte, *this) {
    setWindowTitle(QStringLiteral("Velmora"));
    resize(1380, 880);
    setMinimumSize(960, 600);
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, kFundal);
    setPalette(paleta);
    setAutoFillBackground(true);

    // A named profile keeps its storage on disk (under the user's data folder); the default
    // profile of Qt 6 keeps nothing, and the page's local storage must survive a restart.
    profil_ = new QWebEngineProfile(QStringLiteral("Velmora"), this);
    profil_->installUrlSchemeHandler(kSchema,
                                     new SchemaPagina(QStringLiteral(":/pagina"), profil_));

    pagina_ = new PaginaProprie(profil_, this);
    pagina_->setBackgroundColor(kFundal);
    canal_ = new QWebChannel(this);
    canal_->registerObject(QStringLiteral("velmora"), &punte);
    pagina_->setWebChannel(canal_);

    vedere_ = new QWebEngineView(this);
    vedere_->setPage(pagina_);
    auto* asezare = new QVBoxLayout(this);
    asezare->setContentsMargins(0, 0, 0, 0);
    asezare->addWidget(vedere_);
}

Fereastra::~Fereastra() {
    // The engine wants the view and the page gone before their profile.
    delete vedere_;
    delete pagina_;
    delete profil_;
}

void Fereastra::Porneste() {
    app_.Pornire(&coaja_);
    pagina_->load(QUrl(AdresaPaginii()));
    show();
}

void Fereastra::closeEvent(QCloseEvent* eveniment) {
    app_.Oprire(&coaja_);
    eveniment->accept();
}

}  // namespace velmora
