/*
 * Builds the two document-property XML parts as strings. core.xml carries the escaped title, a
 * fixed creator and the current UTC time as both created and modified; app.xml carries the escaped
 * application name. Both values go through adaugaEsc, so any input bytes still give well-formed
 * XML.
 */
#include "client/scriitoare/proprietati.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <ctime>

#include "client/scriitoare/esc.hpp"

namespace velmora {

std::pair<std::string, std::string> proprietati(std::string_view titluDocument,
                                                std::string_view aplicatie) {
    // One reading of the clock serves both created and modified, so the two are equal.
    std::time_t acum = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&acum, &utc);
    const std::string moment = fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", utc);

    std::string core =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<cp:coreProperties "
        "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>";
    adaugaEsc(core, titluDocument);
    core += "</dc:title><dc:creator>Tavo</dc:creator>";
    core += "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" + moment + "</dcterms:created>";
    core += "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + moment +
            "</dcterms:modified></cp:coreProperties>";

    std::string app =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Properties "
        "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
        "<Application>";
    adaugaEsc(app, aplicatie);
    app += "</Application></Properties>";
    return {std::move(core), std::move(app)};
}

}  // namespace velmora
