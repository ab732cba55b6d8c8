// Folder indexing. The walk never follows a symbolic link and reads only regular files: a
// link or a device inside a folder could otherwise pull in files outside it, or a file of any
// size past the 2 MiB check.
#include "client/unelte/citeste_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "client/baza/extinde.hpp"
#include "client/cititoare/citeste_office.hpp"
#include "comun/json_text.hpp"

namespace velmora {
namespace {

constexpr size_t kMaxFisiere = 4000;
constexpr off_t kMaxOcteti = 2097152;

bool extensieText(std::string_view e) {
    static const std::array<std::string_view, 28> extensiiText = {
        ".md",   ".txt",  ".go",  ".py",  ".js",   ".ts",  ".svelte", ".json", ".yaml", ".yml",
        ".toml", ".sh",   ".ps1", ".sql", ".html", ".css", ".rs",     ".java", ".c",    ".h",
        ".cpp",  ".conf", ".ini", ".csv", ".xml",  ".rb",  ".php",    ".cfg"};
    return std::find(extensiiText.begin(), extensiiText.end(), e) != extensiiText.end();
}

bool extensieOffice(std::string_view e) {
    return e == ".xlsx" || e == ".docx" || e == ".pptx";
}

// From the last "." of the name to its end, lower-cased; "" without a ".".
std::string extensie(std::string_view nume) {
    const size_t i = nume.rfind('.');
    if (i == std::string_view::npos) return {};
    std::string e(nume.substr(i));
    for (char& c : e) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return e;
}

bool neintrat(std::string_view nume) {
    static const std::array<std::string_view, 8> kDosare = {
        ".git", "node_modules", "__pycache__", ".venv", "venv", "dist", "build", "target"};
    return std::find(kDosare.begin(), kDosare.end(), nume) != kDosare.end() ||
           nume.rfind(".cache", 0) == 0;
}

// Strict UTF-8 (no surrogates, no overlong forms), eight ASCII bytes at a time.
bool utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const unsigned char* const sfarsit = p + s.size();
    while (p < sfarsit) {
        if (sfarsit - p >= 8) {
            uint64_t b;
            std::memcpy(&b, p, 8);
            if ((b & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int n;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (sfarsit - p <= n) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (int k = 2; k <= n; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
        }
        p += n + 1;
    }
    return true;
}

// Where a file is and how to open it: by name inside an open folder without following a
// link, or (the path the user named) by its own path.
struct Deschidere {
    int dosar;
    const char* nume;
    int flaguri;
    off_t max;  // 0: no limit
};

// The whole file, refused when it is not a regular file once opened or is too large.
bool citesteTot(const Deschidere& d, std::string& continut) {
    // Non-blocking, so that a FIFO cannot hold the open; it is then refused as not regular.
    const int fd = openat(d.dosar, d.nume, O_RDONLY | O_CLOEXEC | O_NONBLOCK | d.flaguri);
    if (fd < 0) return false;
    struct stat st;
    bool bun = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (d.max == 0 || st.st_size < d.max);
    if (bun) {
        continut.resize(static_cast<size_t>(st.st_size));
        size_t citit = 0;
        while (citit < continut.size()) {
            const ssize_t n = read(fd, continut.data() + citit, continut.size() - citit);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            citit += static_cast<size_t>(n);
        }
        // A file that shrank while read keeps what it had.
        continut.resize(citit);
        bun = citit == continut.size();
    }
    close(fd);
    return bun;
}

class Plimbare {
  public:
    explicit Plimbare(std::string radacina) : radacina_(std::move(radacina)) {}
    std::vector<FisierIndexat> fisiere;

    // The file rule: `nume` gives the extension, `cale` the record, `plina` the Office reader's
    // path.
    void fisier(std::string_view nume, std::string cale, const std::string& plina,
                const Deschidere& d) {
        const std::string e = extensie(nume);
        if (extensieOffice(e)) {
            fisiere.push_back({std::move(cale), CitesteOffice(plina)});
            return;
        }
        if (!extensieText(e)) return;
        std::string text;
        if (!citesteTot(d, text) || !utf8(text)) return;
        fisiere.push_back({std::move(cale), std::move(text)});
    }

    // Walks the open folder `fd` (closed here), whose records start with `prefix`.
    void dosar(int fd, const std::string& prefix) {
        DIR* d = fdopendir(fd);
        if (!d) {
            close(fd);
            return;
        }
        std::vector<std::pair<std::string, unsigned char>> intrari;
        while (const dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            intrari.emplace_back(e->d_name, e->d_type);
        }
        std::sort(intrari.begin(), intrari.end());
        const int dfd = dirfd(d);
        for (auto& [nume, tip] : intrari) {
            if (fisiere.size() >= kMaxFisiere) break;
            if (tip == DT_UNKNOWN) tip = tipDupaStat(dfd, nume.c_str());
            if (tip == DT_DIR) {
                if (neintrat(nume)) continue;
                const int copil =
                    openat(dfd, nume.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (copil >= 0) dosar(copil, prefix + nume + "/");
            } else if (tip == DT_REG) {
                std::string cale = prefix + nume;
                const std::string plina = radacina_ + "/" + cale;
                fisier(nume, std::move(cale), plina, {dfd, nume.c_str(), O_NOFOLLOW, kMaxOcteti});
            }
        }
        closedir(d);
    }

  private:
    static unsigned char tipDupaStat(int dfd, const char* nume) {
        struct stat st;
        if (fstatat(dfd, nume, &st, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
        if (S_ISDIR(st.st_mode)) return DT_DIR;
        if (S_ISREG(st.st_mode)) return DT_REG;
        return DT_UNKNOWN;
    }

    std::string radacina_;
};

}  // namespace

std::vector<FisierIndexat> CitesteFolder(const std::string& cale) {
    const std::string plina = extinde(cale);
    struct stat st;
    if (plina.empty() || stat(plina.c_str(), &st) != 0) return {};
    const std::string curata = curataCale(plina);
    const size_t slash = curata.rfind('/');
    const std::string nume = slash == std::string::npos ? curata : curata.substr(slash + 1);
    Plimbare p(curata);
    if (S_ISREG(st.st_mode)) {
        // The file the user named is followed if it is a link, and has no size limit.
        p.fisier(nume, nume, plina, {AT_FDCWD, plina.c_str(), 0, 0});
        return std::move(p.fisiere);
    }
    if (!S_ISDIR(st.st_mode) || neintrat(nume)) return {};
    const int fd = open(curata.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    p.dosar(fd, "");
    return std::move(p.fisiere);
}

std::string ScrieFisiereIndexate(const std::vector<FisierIndexat>& fisiere) {
    if (fisiere.empty()) return "null";
    std::string json = "[";
    for (const FisierIndexat& f : fisiere) {
        if (json.size() > 1) json.push_back(',');
        json.append("{\"cale\":");
        ScrieTextJson(json, f.Cale);
        json.append(",\"text\":");
        ScrieTextJson(json, f.Text);
        json.push_back('}');
    }
    json.push_back(']');
    return json;
}

}  // namespace velmora
