/*
 * Extracts a PDF's text through poppler's C++ interface. The path is expanded and checked with
 * stat, and the library's diagnostics are silenced once per process. Each page's text is then
 * taken in reading layout and trimmed. Each page that has any text is appended under a numbered
 * heading until the output limit is crossed. Every failure, including a thrown exception, becomes
 * a text starting with "eroare: ".
 */
#include "client/cititoare/citeste_pdf.hpp"

#include <fmt/format.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "client/baza/extinde.hpp"
#include "client/baza/limita_iesire.hpp"
#include "client/cititoare/text_cititor.hpp"

namespace velmora {
namespace {

// The library prints its complaints about malformed files on stderr; the agent gets texts.
void tacere(const std::string&, void*) {}

void linistesteBiblioteca() {
    static std::once_flag o;
    // call_once makes the handler registration happen only once, even when several calls race.
    std::call_once(o, [] { poppler::set_debug_error_function(&tacere, nullptr); });
}

std::string paginile(poppler::document& doc, int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) {
        // Headings number pages from 1, while create_page counts from 0.
        std::unique_ptr<poppler::page> p(doc.create_page(i - 1));
        if (!p) continue;
        const poppler::byte_array b =
            p->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
        const std::string_view t = taieSpatii(std::string_view(b.data(), b.size()));
        // A page with no text after trimming gets no heading at all. With pages {"unu", "",
        // "trei"}, page 2 is simply absent.
        if (t.empty()) continue;
        text.append(fmt::format("\n--- pagina {} ---\n", i)).append(t).append("\n");
        // The page that crosses the limit stays whole; the pages after it are not extracted.
        if (text.size() > kLimitaIesire) {
            text.append("\n…(tăiat)");
            break;
        }
    }
    return text;
}

}  // namespace

std::string CitestePdf(const std::string& cale) {
    const std::string plina = extinde(cale);
    struct stat st;
    // stat runs before poppler so a missing file reports the system error text, such as "No such
    // file or directory".
    if (stat(plina.c_str(), &st) != 0) {
        return fmt::format("eroare: stat {}: {}", plina, std::strerror(errno));
    }
    linistesteBiblioteca();
    try {
        std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(plina));
        if (!doc) return "eroare: fișierul nu este un PDF valid sau nu poate fi citit";
        if (doc->is_locked()) return "eroare: PDF-ul este protejat cu parolă";
        const int n = doc->pages();
        const std::string text = paginile(*doc, n);
        // Trimming removes the newline that opens the first page heading, so the result reads "PDF
        // cu N pagini.\n--- pagina 1 ---".
        const std::string_view t = taieSpatii(text);
        // When no page has any text, only the page count is reported, as a likely scanned
        // document.
        if (t.empty())
            return fmt::format("(PDF cu {} pagini, fără strat de text — pare scanat)", n);
        return fmt::format("PDF cu {} pagini.\n{}", n, t);
    } catch (const std::exception& e) {
        return fmt::format("eroare: PDF-ul nu poate fi desfăcut ({})", e.what());
    } catch (...) {
        return "eroare: PDF-ul nu poate fi desfăcut (eroare necunoscută)";
    }
}

}  // namespace velmora
