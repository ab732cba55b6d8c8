#pragma once
// The page's own scheme, velmora://app/…: files compiled into the executable, never the disk.
#include <QString>
#include <QWebEngineUrlSchemeHandler>

namespace velmora {

inline constexpr char kSchema[] = "velmora";
inline constexpr char kGazda[] = "app";

// Before the QApplication exists: the engine reads the scheme list once, at its start.
void InregistreazaSchema();

// velmora://app/index.html of the page.
QString AdresaPaginii();

class SchemaPagina : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    // `prefix` is the resource folder of the page (":/pagina").
    explicit SchemaPagina(QString prefix, QObject* parinte = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* cerere) override;

  private:
    QString prefix_;
};

}  // namespace velmora
