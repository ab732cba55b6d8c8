#pragma once
// The single window: the embedded page in a web view with a persistent profile and the bridge.
#include <QWidget>

#include "client/fereastra/coaja_qt.hpp"

class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace velmora {

class App;
class Punte;

class Fereastra : public QWidget {
    Q_OBJECT
  public:
    Fereastra(App& app, Punte& punte);
    ~Fereastra() override;

    // Once: the application's start-up hook, then the page loads and the window shows.
    void Porneste();

  protected:
    void closeEvent(QCloseEvent* eveniment) override;

  private:
    App& app_;
    CoajaQt coaja_;
    QWebEngineProfile* profil_;
    QWebEnginePage* pagina_;
    QWebChannel* canal_;
    QWebEngineView* vedere_;
};

}  // namespace velmora
