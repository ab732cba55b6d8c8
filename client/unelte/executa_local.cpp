/*
 * Carries out the agent's local tools by name. Each handler takes the raw JSON argument text,
 * picks its fields through Argumente, expands "~" in paths and turns every result or failure into
 * text. File handlers use the helpers in fisiere.cpp, and long outputs pass through limitaIesire
 * before they are returned. ExecutaLocal looks the name up in a map built once, and CitesteVechi
 * reads a whole file without the cap.
 */
#include "client/unelte/executa_local.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

#include "client/baza/extinde.hpp"
#include "client/baza/limita_iesire.hpp"
#include "client/cititoare/citeste_office.hpp"
#include "client/scriitoare/scrie_excel.hpp"
#include "client/scriitoare/scrie_powerpoint.hpp"
#include "client/scriitoare/scrie_word.hpp"
#include "client/unelte/argumente.hpp"
#include "client/unelte/cauta_fisier.hpp"
#include "client/unelte/fisiere.hpp"
#include "client/unelte/ruleaza_comanda.hpp"

namespace velmora {

namespace {

std::string citesteFisier(std::string_view arg) {
    const std::string cale = extinde(Argumente(arg).text("path"));
    // The cap shows at most 40000 bytes; reading one more tells whether to mark the cut.
    Sau<std::string> r = CitesteFisier(cale, kLimitaIesire + 1);
    // Failures come back as "eroare: " plus the operation, path and system message, e.g. "eroare:
    // open /x: No such file or directory".
    if (!r) return "eroare: " + r.eroare.text();
    return limitaIesire(std::move(r.valoare));
}

std::string listeazaDosar(std::string_view arg) {
    const std::string cale = extinde(Argumente(arg).text("path"));
    // O_DIRECTORY makes a path that names a regular file fail here with "Not a directory".
    const int fd = open(cale.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return "eroare: " + EroareSistem("open", cale, errno);
    // After a successful fdopendir the stream owns fd and closedir closes it; fd is closed by hand
    // only when fdopendir fails.
    DIR* d = fdopendir(fd);
    if (!d) {
        const int er = errno;
        close(fd);
        return "eroare: " + EroareSistem("open", cale, er);
    }
    std::vector<std::pair<std::string, unsigned char>> intrari;
    // readdir returns null both at the end and on error, so errno is cleared first and checked
    // after the loop.
    errno = 0;
    while (const dirent* e = readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        intrari.emplace_back(n, e->d_type);
    }
    if (errno != 0) {
        const int er = errno;
        closedir(d);
        return "eroare: " + EroareSistem("readdirent", cale, er);
    }
    // Pairs sort by name first, so lines come out in byte order, e.g. "A.txt" before "b.txt".
    std::sort(intrari.begin(), intrari.end());
    std::string r;
    for (const auto& [nume, tip] : intrari) {
        struct stat st;
        // Without following links, a symbolic link reports its own size (the length of its target
        // path) and gets no slash even when it points to a folder. If stat fails, the readdir
        // entry type decides the slash and the size is 0.
        const bool areStat = fstatat(dirfd(d), nume.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        const bool dosar = areStat ? S_ISDIR(st.st_mode) : tip == DT_DIR;
        r += nume;
        if (dosar) r += '/';
        r += '\t';
        r += std::to_string(areStat ? static_cast<long long>(st.st_size) : 0LL);
        r += '\n';
    }
    closedir(d);
    return limitaIesire(std::move(r));
}

std::string scrieFisier(std::string_view arg) {
    const Argumente a(arg);
    const std::string cale = extinde(a.text("path"));
    const std::string continut = a.text("content");
    if (Eroare e = CreeazaDosare(DosarParinte(cale))) return "eroare: " + e.text();
    if (Eroare e = ScrieFisierIntreg(cale, continut)) return "eroare: " + e.text();
    // The count is in bytes, not characters.
    return "scris " + cale + " (" + std::to_string(continut.size()) + " octeți)";
}

std::string ruleazaComanda(std::string_view arg) {
    const Argumente a(arg);
    const std::string comanda = a.text("command");
    // The shell name is compared case-insensitively. Any value other than powershell, including
    // "sh" or none, runs bash as a login shell through -lc.
    std::string shell = a.text("shell");
    std::transform(shell.begin(), shell.end(), shell.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (shell == "powershell") {
        return RuleazaComanda("powershell", {"-NoProfile", "-NonInteractive", "-Command", comanda});
    }
    return RuleazaComanda("bash", {"-lc", comanda});
}

std::string cautaFisier(std::string_view arg) {
    const Argumente a(arg);
    return CautaFisier(a.text("name"), a.numar("max_results"));
}

using Ramura = std::function<std::string(std::string_view)>;

// The map is built once, on the first call. Its keys are string literals, so the string_view keys
// stay valid for the program's life.
const std::map<std::string_view, Ramura>& ramuri() {
    static const std::map<std::string_view, Ramura> r = {
        {"read_file", citesteFisier},
        {"list_dir", listeazaDosar},
        {"write_file", scrieFisier},
        {"run_command", ruleazaComanda},
        {"find_file", cautaFisier},
        {"read_office",
         [](std::string_view arg) { return CitesteOffice(Argumente(arg).text("path")); }},
        {"write_word",
         [](std::string_view arg) {
             const Argumente a(arg);
             return ScrieWord(a.text("path"), a.text("markdown"), a.logic("append"));
         }},
        {"write_excel",
         [](std::string_view arg) { return ScrieExcel(Argumente(arg).text("path"), arg); }},
        {"write_powerpoint",
         [](std::string_view arg) { return ScriePowerPoint(Argumente(arg).text("path"), arg); }},
    };
    return r;
}

}  // namespace

// Lookup is exact and case-sensitive; an unknown or empty name gives a text, not an exception.
std::string ExecutaLocal(std::string_view unealta, std::string_view arg) {
    const auto& r = ramuri();
    const auto it = r.find(unealta);
    if (it == r.end()) return "unealtă necunoscută: " + std::string(unealta);
    return it->second(arg);
}

std::string CitesteVechi(std::string_view cale) {
    // SIZE_MAX removes the read limit; any failure, a folder included, yields an empty string.
    Sau<std::string> r = CitesteFisier(extinde(cale), SIZE_MAX);
    return r ? std::move(r.valoare) : std::string();
}

}  // namespace velmora
