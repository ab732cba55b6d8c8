#include "client/fereastra/schema_pagina.hpp"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace velmora {
namespace {

// Module scripts load only with a JavaScript type, so the type comes from a fixed table rather
// than from the system's MIME database, which differs between machines.
QByteArray tipContinut(const QString& cale) {
    static const struct {
        const char* sufix;
        const char* tip;
    } kTipuri[] = {
        {".html", "text/html"},       {".js", "text/javascript"},    {".mjs", "text/javascript"},
        {".css", "text/css"},         {".json", "application/json"}, {".svg", "image/svg+xml"},
        {".png", "image/png"},        {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},        {".webp", "image/webp"},       {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},     {".woff", "font/woff"},        {".ttf", "font/ttf"},
        {".map", "application/json"}, {".txt", "text/plain"},        {".wasm", "application/wasm"},
    };
    for (const auto& t : kTipuri) {
        if (cale.endsWith(QLatin1String(t.sufix), Qt::CaseInsensitive)) return t.tip;
    }
    return "application/octet-stream";
}

}  // namespace

void InregistreazaSchema() {
    QWebEngineUrlScheme schema(kSchema);
    schema.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    schema.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(schema);
}

QString AdresaPaginii() {
    return QStringLiteral("%1://%2/index.html").arg(QLatin1String(kSchema), QLatin1String(kGazda));
}

SchemaPagina::SchemaPagina(QString prefix, QObject* parinte)
    : QWebEngineUrlSchemeHandler(parinte), prefix_(std::move(prefix)) {}

void SchemaPagina::requestStarted(QWebEngineUrlRequestJob* cerere) {
    const QUrl url = cerere->requestUrl();
    if (url.host() != QLatin1String(kGazda) || cerere->requestMethod() != "GET") {
        cerere->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // cleanPath keeps a request inside the page's folder: "/../x" becomes "/x".
    QString cale = QDir::cleanPath(QLatin1Char('/') + url.path());
    if (cale == QLatin1String("/")) cale = QStringLiteral("/index.html");
    const QString resursa = cale == QLatin1String("/qwebchannel.js")
                                ? QStringLiteral(":/qtwebchannel/qwebchannel.js")
                                : prefix_ + cale;
    QFile fisier(resursa);
    if (!fisier.open(QIODevice::ReadOnly)) {
        cerere->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The job owns the buffer: it lives exactly as long as the engine may read it.
    auto* corp = new QBuffer(cerere);
    corp->setData(fisier.readAll());
    cerere->reply(tipContinut(cale), corp);
}

}  // namespace velmora
