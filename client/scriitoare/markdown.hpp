#pragma once
#include "client/baza/text.hpp"
// The small Markdown dialect of the document tools: blocks line by line, inline runs inside
// them. Whatever is not recognised is paragraph text; nothing here fails.
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct bloc {
    std::string tip;  // "titlu", "par", "lista", "numerotat" or "tabel"
    int nivel = 0;    // heading level 1-6, or list nesting from 0
    // "numerotat": the number as written, one NUL byte, then the item text.
    std::string text;
    std::vector<std::vector<std::string>> randuri;  // "tabel" only

    bool operator==(const bloc&) const = default;
};

struct bucata {
    std::string text;
    bool aldin = false;
    bool cursiv = false;
    bool cod = false;

    bool operator==(const bucata&) const = default;
};

std::vector<bloc> blocuriMarkdown(std::string_view text);
std::vector<bucata> bucatiInline(std::string_view text);

}  // namespace velmora
