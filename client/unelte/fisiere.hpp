#pragma once
// Whole-file reads and writes for the tools, with the system's error texts.
#include <cstddef>
#include <string>
#include <string_view>

#include "comun/eroare.hpp"

namespace velmora {

// "open /a/b: No such file or directory": the operation, the path and the system's text.
std::string EroareSistem(std::string_view operatie, std::string_view cale, int numarEroare);

// At most `maxOcteti` bytes from the start of the file.
Sau<std::string> CitesteFisier(const std::string& cale, size_t maxOcteti);

// Creates `cale` and every missing folder above it, with permission bits 0755.
Eroare CreeazaDosare(const std::string& cale);

// The folder that holds `cale` ("." for a bare name).
std::string DosarParinte(const std::string& cale);

// Creates (0644) or truncates the file and writes `continut` as its whole content.
Eroare ScrieFisierIntreg(const std::string& cale, std::string_view continut);

}  // namespace velmora
