#pragma once
#include <string>
#include <string_view>

#include "comun/eroare.hpp"

namespace velmora {

// Writes (or appends to) a Word document from Markdown; the result is a message for the agent.
std::string ScrieWord(const std::string& cale, const std::string& markdown, bool adauga);

struct corpWordului {
    std::string corp;  // the children of w:body before the section properties
    int blocuri = 0;   // every block the Markdown gave, also those that render nothing
};

corpWordului corpWord(std::string_view markdown);

// The runs of one piece of text: `aldin` makes every run bold, `marime` > 0 sets their size in
// half-points.
std::string runuriWord(std::string_view text, bool aldin, int marime);

// Puts `corp` at the end of the body of the existing package at `cale` and rewrites it.
Eroare adaugaInWord(const std::string& cale, std::string_view corp);

}  // namespace velmora
