// A bare Qt WebEngine window: the embedded page over a custom scheme, nothing else. The
// baseline of the start-up benchmark.
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace {

// Serves every request on the velmora scheme from the Qt resource tree under :/pagina.
class Schema : public QWebEngineUrlSchemeHandler {
  public:
    void requestStarted(QWebEngineUrlRequestJob* cerere) override {
        QString cale = cerere->requestUrl().path();
        // The bare root maps to index.html, and any path missing from the resources fails as
        // UrlNotFound.
        if (cale == QLatin1String("/")) cale = QStringLiteral("/index.html");
        QFile fisier(QStringLiteral(":/pagina") + cale);
        if (!fisier.open(QIODevice::ReadOnly)) {
            cerere->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The buffer is parented to the request job, so it stays alive while the reply is read and
        // is freed together with the job.
        auto* corp = new QBuffer(cerere);
        corp->setData(fisier.readAll());
        // The MIME type comes from the extension: .js, .css, and anything else is served as HTML.
        const QByteArray tip = cale.endsWith(QLatin1String(".js"))    ? "text/javascript"
                               : cale.endsWith(QLatin1String(".css")) ? "text/css"
                                                                      : "text/html";
        cerere->reply(tip, corp);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QWebEngineUrlScheme schema("velmora");
    schema.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    schema.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(schema);
    // Qt WebEngine needs shared OpenGL contexts, and the attribute must be set before the
    // application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    Schema handler;
    QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("velmora", &handler);
    QWebEngineView vedere;
    vedere.resize(1380, 880);
    vedere.load(QUrl(QStringLiteral("velmora://app/index.html")));
    vedere.show();
    return app.exec();
}
