#pragma once
// The three package readers behind `CitesteOffice`, and what they share.
#include <string>

#include "client/baza/limita_iesire.hpp"

namespace velmora {

std::string citesteXlsx(const std::string& cale);
std::string citesteDocx(const std::string& cale);
std::string citestePptx(const std::string& cale);

// A worksheet contributes at most this many rows.
inline constexpr size_t kRanduriFoaie = 500;

// The reader's output: its empty text, or the buffer cut like every tool's output.
inline std::string incheieCitirea(std::string buffer, const char* gol) {
    if (buffer.empty()) return gol;
    return limitaIesire(std::move(buffer));
}

// Past this size the output is cut anyway, so a reader may stop collecting.
inline bool plin(const std::string& buffer) {
    return buffer.size() > kLimitaIesire;
}

}  // namespace velmora
