// The Markdown the agent hands the document writers: blocks and inline runs keep their shape
// whatever the text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/scriitoare/markdown.hpp"
#include "fuzz/verifica.hpp"

namespace {

using namespace velmora;

// Each run must be non-empty and carry at most one of bold, italic or code. Together the runs may
// not be longer than the text they came from.
void verificaBucati(std::string_view text) {
    const auto bucati = bucatiInline(text);
    size_t total = 0;
    for (const bucata& b : bucati) {
        VERIFICA(!b.text.empty());
        VERIFICA(int(b.aldin) + int(b.cursiv) + int(b.cod) <= 1);
        total += b.text.size();
    }
    VERIFICA(total <= text.size());
    // Without any marker character the text is one plain run.
    if (text.find_first_of("*_`") == std::string_view::npos) {
        VERIFICA(text.empty() ? bucati.empty() : bucati.size() == 1 && bucati[0].text == text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* date, size_t marime) {
    const std::string_view text(reinterpret_cast<const char*>(date), marime);
    // Each block kind has its own rules. Table text lives only in the cells of its rows, and every
    // other kind has no rows.
    for (const bloc& b : blocuriMarkdown(text)) {
        if (b.tip == "titlu") {
            VERIFICA(b.nivel >= 1 && b.nivel <= 6);
        } else if (b.tip == "lista" || b.tip == "numerotat") {
            // A list level never exceeds the input length. A numbered item's text must hold a NUL
            // byte.
            VERIFICA(b.nivel >= 0 && static_cast<size_t>(b.nivel) <= text.size());
            VERIFICA(b.tip == "lista" || b.text.find('\0') != std::string::npos);
        } else if (b.tip == "tabel") {
            VERIFICA(b.text.empty());
            for (const auto& rand : b.randuri) {
                for (const auto& celula : rand) verificaBucati(celula);
            }
            // Skips the shared checks below, which would fail on a table's non-empty rows.
            continue;
        } else {
            // Any block that is not a heading, list or table must be a non-empty paragraph.
            VERIFICA(b.tip == "par" && !b.text.empty());
        }
        VERIFICA(b.randuri.empty());
        verificaBucati(b.text);
    }
    // The whole input must also hold as one inline text.
    verificaBucati(text);
    return 0;
}
