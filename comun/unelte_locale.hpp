#pragma once
#include <array>
#include <string_view>

namespace velmora {

// The tools a client may run on its machine, in their fixed order.
inline constexpr std::array<std::string_view, 12> kUnelteLocale = {
    "read_file",       "list_dir",       "read_office", "write_file",
    "run_command",     "read_pdf",       "find_file",   "indexeaza_local",
    "trimite_fisier",  "write_word",     "write_excel", "write_powerpoint",
};

bool EsteUnealtaLocala(std::string_view nume);

}  // namespace velmora
