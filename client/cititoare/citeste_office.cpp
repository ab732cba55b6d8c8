/*
 * Expands the path, takes its lower-cased extension and sends .xlsx/.xlsm, .docx and .pptx to
 * their package readers. Old binary formats and any other extension never reach a reader: they get
 * an explanatory text instead.
 */
#include "client/cititoare/citeste_office.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "client/baza/extinde.hpp"
#include "client/cititoare/cititoare_interne.hpp"

namespace velmora {
namespace {

// From the last "." after the last separator to the end, lower-cased; "" when there is none.
std::string extensie(std::string cale) {
    // Backslashes become slashes first, so a dot in a Windows directory name is not taken as the
    // extension. For example, "C:\\d.x\\fara" yields "" and not ".x\\fara".
    std::replace(cale.begin(), cale.end(), '\\', '/');
    const size_t slash = cale.rfind('/');
    const size_t punct = cale.rfind('.');
    // A dot before the last separator belongs to a directory. For "/d.docx/fara" the dot is at 2
    // and the slash at 6, so the result is "".
    if (punct == std::string::npos || (slash != std::string::npos && punct < slash)) return {};
    std::string e = cale.substr(punct);
    for (char& c : e) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return e;
}

}  // namespace

std::string CitesteOffice(const std::string& cale) {
    const std::string plina = extinde(cale);
    const std::string e = extensie(plina);
    // The old-format text is built from the lower-cased extension plus "x" and from the expanded
    // path. So "/d/Raport.DOC" suggests ".docx" but quotes the path as written.
    if (e == ".doc" || e == ".ppt" || e == ".xls") {
        return fmt::format(
            "Format vechi ({0}), neacceptat. Salvează fișierul ca {0}x, sau convertește-l: "
            "soffice --headless --convert-to {0}x \"{1}\"",
            e, plina);
    }
    if (e == ".xlsx" || e == ".xlsm") return citesteXlsx(plina);
    if (e == ".docx") return citesteDocx(plina);
    if (e == ".pptx") return citestePptx(plina);
    return "Extensie neacceptată: " + e + " (accept .xlsx, .docx, .pptx)";
}

}  // namespace velmora
