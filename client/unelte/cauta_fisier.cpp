/*
 * Searches the disk for entries whose names contain a text or match a shell-style pattern in any
 * letter case, and turns the hits into a report. CautaFisier builds one Cautare, which holds the
 * matcher, the hits, the lower-cased paths already taken and a stop flag. It walks the first root
 * on the calling thread, then each further root on its own thread against that same Cautare. Each
 * Parcurgere reads a folder's names, sorts them by bytes and descends depth first, skipping listed
 * and hidden folders and not following links below a root. A walk ends when the result count is
 * reached or the deadline passes; raport then lists the hits newest first.
 */
#include "client/unelte/cauta_fisier.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "client/baza/extinde.hpp"
#include "client/baza/limita_iesire.hpp"

namespace velmora {

namespace {

using Ceas = std::chrono::steady_clock;

// Folder names (lower case) that the walk never enters, at any depth.
constexpr std::array<std::string_view, 22> kDosareSarite = {
    "$recycle.bin", "system volume information",
    "winsxs",       "servicing",
    "assembly",     "driverstore",
    "installer",    "node_modules",
    ".git",         "__pycache__",
    ".venv",        "venv",
    ".cache",       "cache",
    "cache2",       ".gradle",
    ".m2",          "proc",
    "sys",          "dev",
    "run",          "snap",
};

// A byte of 0x80 or more belongs to a multi-byte UTF-8 sequence or is invalid, so pure-ASCII names
// can take the byte-wise lowercasing and plain fnmatch paths.
bool esteAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// The UTF-8 locale for case mapping and pattern matching of names that are not plain ASCII;
// the process's own locale is left alone.
locale_t localeUtf8() {
    // A static local is initialised once even when several walk threads reach it together; if
    // "C.UTF-8" is unavailable it falls back to "C".
    static const locale_t l = [] {
        locale_t r = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
        if (!r) r = newlocale(LC_ALL_MASK, "C", nullptr);
        return r;
    }();
    return l;
}

// Lower case into `iesire` (reused, so the walk allocates nothing per entry). Bytes that are
// not valid UTF-8 are kept as they are.
void micsoreazaIn(std::string_view s, std::string& iesire) {
    // The buffer is cleared first, so the previous name's output can be passed in again.
    iesire.clear();
    if (esteAscii(s)) {
        iesire.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            iesire[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        }
        return;
    }
    const locale_t loc = localeUtf8();
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            iesire.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32)
                                                    : static_cast<char>(c));
            ++i;
            continue;
        }
        // The lead byte gives the sequence length: 0xF0 and up gives 4, 0xE0 gives 3, 0xC0 gives
        // 2. A stray continuation byte (0x80 to 0xBF) gives 0 and is copied alone, as is a
        // sequence cut off by the end of the name.
        const int lung = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (lung == 0 || i + lung > s.size()) {
            iesire.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // 0x7F >> lung keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. Example: "Ă" is C4 82, so cp = 0x04 << 6 | 0x02 = 0x102; towlower_l gives
        // 0x103, which is written back as C4 83, "ă".
        uint32_t cp = c & (0x7F >> lung);
        bool bun = true;
        for (int k = 1; k < lung; ++k) {
            const unsigned char u = static_cast<unsigned char>(s[i + k]);
            if ((u & 0xC0) != 0x80) bun = false;
            cp = (cp << 6) | (u & 0x3F);
        }
        // If a following byte lacks the 10xxxxxx form, only the lead byte is copied, and the
        // following bytes are handled one at a time on later rounds.
        if (!bun) {
            iesire.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        const uint32_t mic = static_cast<uint32_t>(towlower_l(static_cast<wint_t>(cp), loc));
        // Keep the original bytes when lower-casing would change the encoded length; the
        // comparison stays stable either way.
        const int lungMic = mic < 0x80 ? 1 : mic < 0x800 ? 2 : mic < 0x10000 ? 3 : 4;
        if (lungMic != lung) {
            iesire.append(s.substr(i, lung));
        } else if (lung == 2) {
            iesire.push_back(static_cast<char>(0xC0 | (mic >> 6)));
            iesire.push_back(static_cast<char>(0x80 | (mic & 0x3F)));
        } else if (lung == 3) {
            iesire.push_back(static_cast<char>(0xE0 | (mic >> 12)));
            iesire.push_back(static_cast<char>(0x80 | ((mic >> 6) & 0x3F)));
            iesire.push_back(static_cast<char>(0x80 | (mic & 0x3F)));
        } else {
            iesire.push_back(static_cast<char>(0xF0 | (mic >> 18)));
            iesire.push_back(static_cast<char>(0x80 | ((mic >> 12) & 0x3F)));
            iesire.push_back(static_cast<char>(0x80 | ((mic >> 6) & 0x3F)));
            iesire.push_back(static_cast<char>(0x80 | (mic & 0x3F)));
        }
        i += lung;
    }
}

std::string micsoreaza(std::string_view s) {
    std::string r;
    micsoreazaIn(s, r);
    return r;
}

// fnmatch takes an unclosed "[" or a trailing "\" literally; here such a pattern is malformed
// and matches nothing.
bool modelBine(std::string_view m) {
    // A backslash with nothing after it, an unclosed class and an empty class ("[]", "[^]") make
    // the pattern malformed. For example, "[a-c" and "a*[]" fail, while "[^abc]*" passes. Inside a
    // class a backslash skips the next character, so "[\]]" closes at the second "]".
    for (size_t i = 0; i < m.size(); ++i) {
        if (m[i] == '\\') {
            if (++i >= m.size()) return false;
            continue;
        }
        if (m[i] != '[') continue;
        size_t j = i + 1;
        if (j < m.size() && (m[j] == '^' || m[j] == '!')) ++j;
        if (j < m.size() && m[j] == ']') return false;  // an empty class
        while (j < m.size() && m[j] != ']') {
            if (m[j] == '\\') ++j;
            ++j;
        }
        if (j >= m.size()) return false;
        i = j;
    }
    return true;
}

// The requested name prepared once per search.
class Potrivitor {
  public:
    // The pattern counts as a pattern only if it holds "*" or "?", so "[abc].txt" is a plain
    // substring. Validity is checked only for patterns, which is why a plain "x\" is accepted.
    explicit Potrivitor(std::string_view model)
        : model_(micsoreaza(model)),
          esteModel_(model_.find_first_of("*?") != std::string::npos),
          bine_(!esteModel_ || modelBine(model_)),
          modelAscii_(esteAscii(model_)) {}

    bool operator()(std::string_view nume) const {
        if (!bine_) return false;
        // All walk threads share one const Potrivitor, so each thread keeps its own scratch
        // buffer.
        thread_local std::string mic;
        micsoreazaIn(nume, mic);
        // A plain text is an unanchored substring test on the lower-cased bytes.
        if (!esteModel_) return mic.find(model_) != std::string::npos;
        if (modelAscii_ && esteAscii(mic)) {
            // fnmatch with flags 0 anchors the whole name and lets "*" match a leading dot, so
            // "*.pdf" fails on "scan.pdf.bak".
            return fnmatch(model_.c_str(), mic.c_str(), 0) == 0;
        }
        // Multi-byte names: "?" and classes must see characters, not bytes.
        const locale_t vechi = uselocale(localeUtf8());
        const bool da = fnmatch(model_.c_str(), mic.c_str(), 0) == 0;
        uselocale(vechi);
        return da;
    }

  private:
    std::string model_;
    bool esteModel_;
    bool bine_;
    bool modelAscii_;
};

// The name must already be lower case. Besides the table, any name longer than one byte that
// starts with "." is skipped, except exactly ".config"; ".configx" is skipped.
bool dosarSarit(std::string_view mic) {
    for (std::string_view s : kDosareSarite)
        if (s == mic) return true;
    return mic.size() > 1 && mic.front() == '.' && mic != ".config";
}

// One search: the hits, the lower-cased paths already taken and the stop flag.
class Cautare {
  public:
    Cautare(std::string_view nume, size_t numar, Ceas::time_point termen)
        : potrivire(nume), numar_(numar), termen_(termen) {}

    const Potrivitor potrivire;

    // Each walk checks this before every entry, reading the steady clock every time.
    bool trebuieOprit() const { return oprit_.load(std::memory_order_acquire) || expirat(); }
    bool expirat() const { return Ceas::now() >= termen_; }
    bool oprit() const { return oprit_.load(std::memory_order_acquire); }

    // False when the walk must end: the result count is reached.
    bool ofera(std::string cale, const struct stat& st) {
        // The lower-cased path is the key that removes repeats. Paths differing only in case, or
        // one file reached from overlapping roots, count once, and the first one offered is kept.
        std::string mic = micsoreaza(cale);
        std::lock_guard<std::mutex> l(mu_);
        // A relaxed load suffices because the only store is made under this same mutex. The
        // release store pairs with the acquire loads that walkers make without the lock.
        if (oprit_.load(std::memory_order_relaxed)) return false;
        // A repeat returns true: the walk continues and only this hit is dropped.
        if (!luate_.insert(std::move(mic)).second) return true;
        gasite_.push_back(gasit{std::move(cale), static_cast<int64_t>(st.st_size), st.st_mtim});
        // numar is at least 1. The flag is set even when the last hit was the last file, so raport
        // then reports a stop at numar.
        if (gasite_.size() >= numar_) {
            oprit_.store(true, std::memory_order_release);
            return false;
        }
        return true;
    }

    std::mutex& mu() { return mu_; }
    std::vector<gasit>& gasite() { return gasite_; }

  private:
    std::mutex mu_;
    std::vector<gasit> gasite_;
    std::unordered_set<std::string> luate_;
    std::atomic<bool> oprit_{false};
    const size_t numar_;
    const Ceas::time_point termen_;
};

// Deep trees would otherwise keep one descriptor open per level.
constexpr int kAdancimeCuDescriptor = 128;

// One directory entry in a shared buffer of NUL-terminated names: its offset, its length without
// the NUL, and its d_type. Offsets are used because the buffer reallocates as it grows.
struct Intrare {
    uint32_t start;
    uint16_t lung;
    unsigned char tip;
};

class Parcurgere {
  public:
    explicit Parcurgere(Cautare& c) : c_(c) {}

    // The root's own last name follows the skip rule, so a root named "cache" yields nothing. The
    // root is opened without O_NOFOLLOW, so a root that is a link is followed.
    void radacina(const std::string& cale) {
        if (c_.trebuieOprit()) return;
        std::string r = curataCale(cale);
        const size_t bara = r.find_last_of('/');
        const std::string_view nume = (r == "/" || bara == std::string::npos)
                                          ? std::string_view(r)
                                          : std::string_view(r).substr(bara + 1);
        if (dosarSarit(micsoreaza(nume))) return;
        const int fd = open(r.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        // With "/" cleared, children get paths like "/usr" rather than "//usr".
        if (r == "/") r.clear();
        dosar(fd, r, 0);
    }

  private:
    // Returns false when every walk must end.
    bool dosar(int fd, std::string& cale, int adancime) {
        // fdopendir takes over fd; if it fails, fd is closed here and the caller goes on with the
        // siblings.
        DIR* d = fdopendir(fd);
        if (!d) {
            close(fd);
            return true;
        }
        std::string nume;
        std::vector<Intrare> intrari;
        while (const dirent* e = readdir(d)) {
            const char* n = e->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
            const size_t l = std::strlen(n);
            intrari.push_back(
                Intrare{static_cast<uint32_t>(nume.size()), static_cast<uint16_t>(l), e->d_type});
            // l + 1 also copies the NUL, so n.data() can be passed straight to openat and fstatat.
            // baza is read only after the buffer stops growing.
            nume.append(n, l + 1);
        }
        const char* baza = nume.data();
        // Byte order makes walks repeatable. Upper-case ASCII sorts first, which decides which
        // case-only duplicate is kept and which hits come first when the count stops the walk.
        std::sort(intrari.begin(), intrari.end(), [baza](const Intrare& a, const Intrare& b) {
            return std::strcmp(baza + a.start, baza + b.start) < 0;
        });
        int dfd = dirfd(d);
        // From depth 128 on, the folder is closed once its names are read, and its children are
        // opened and stat'ed by full path (dfd -1). At most 128 ancestors then hold descriptors,
        // however deep the tree.
        if (adancime >= kAdancimeCuDescriptor) {
            closedir(d);
            d = nullptr;
            dfd = -1;
        }
        const bool continua = intrariDosar(dfd, baza, intrari, cale, adancime);
        if (d) closedir(d);
        return continua;
    }

    bool intrariDosar(int dfd, const char* baza, const std::vector<Intrare>& intrari,
                      std::string& cale, int adancime) {
        // One path string is shared down the recursion: each entry's name replaces the previous
        // one after lungCale.
        const size_t lungCale = cale.size();
        for (const Intrare& e : intrari) {
            if (c_.trebuieOprit()) return false;
            const std::string_view n(baza + e.start, e.lung);
            cale.resize(lungCale);
            cale.push_back('/');
            cale.append(n);
            unsigned char tip = e.tip;
            struct stat st;
            bool areStat = false;
            // A stat is needed only when the file system gives no type; then anything that is not
            // a folder is treated as a file, and the stat is kept for the hit.
            if (tip == DT_UNKNOWN) {
                if (!stareIntrare(dfd, n.data(), cale, st)) continue;
                areStat = true;
                tip = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
            }
            // A link has d_type DT_LNK, so a link to a folder goes to the name match below like a
            // file. O_NOFOLLOW also makes the open fail if the name has turned into a link since
            // it was listed.
            if (tip == DT_DIR) {
                micsoreazaIn(n, mic_);
                if (dosarSarit(mic_)) continue;
                const int fd = dfd >= 0 ? openat(dfd, n.data(), kDeschideDosar)
                                        : open(cale.c_str(), kDeschideDosar);
                if (fd < 0) continue;
                // A false from below means stop, and passing it straight up makes every level
                // return at once.
                if (!dosar(fd, cale, adancime + 1)) return false;
                continue;
            }
            // The name is matched before any stat, so non-matching entries cost no call beyond
            // readdir. Folders themselves are never hits.
            if (!c_.potrivire(n)) continue;
            if (!areStat && !stareIntrare(dfd, n.data(), cale, st)) continue;
            if (!c_.ofera(cale, st)) return false;
        }
        cale.resize(lungCale);
        return true;
    }

    // Links are not followed, so the size and time are the link's own; a link to "/nu/exista" is
    // 10 bytes.
    static bool stareIntrare(int dfd, const char* nume, const std::string& cale, struct stat& st) {
        if (dfd >= 0) return fstatat(dfd, nume, &st, AT_SYMLINK_NOFOLLOW) == 0;
        return lstat(cale.c_str(), &st) == 0;
    }

    static constexpr int kDeschideDosar = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

    Cautare& c_;
    std::string mic_;
};

// Fixed month abbreviations keep the text independent of the process locale; localtime_r still
// follows TZ.
constexpr std::array<const char*, 12> kLuni = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "5 Mar 2024 09:07" in local time, whatever the process's locale.
std::string momentLocal(const timespec& t) {
    // For 1709629620 with TZ=UTC: tm_mday 5, tm_mon 2 gives "Mar", tm_year 124 gives 2024, so the
    // result is "5 Mar 2024 09:07".
    tm local{};
    const time_t s = t.tv_sec;
    localtime_r(&s, &local);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d %s %04d %02d:%02d", local.tm_mday, kLuni[local.tm_mon],
                  local.tm_year + 1900, local.tm_hour, local.tm_min);
    return buf;
}

// An all-whitespace text gives an empty view, which CautaFisier reports as no name given.
std::string_view tunde(std::string_view s) {
    constexpr std::string_view alb = " \t\n\v\f\r";
    const size_t a = s.find_first_not_of(alb);
    if (a == std::string_view::npos) return {};
    const size_t b = s.find_last_not_of(alb);
    return s.substr(a, b - a + 1);
}

// The caller holds c.mu(). With no hits, the text depends on whether the deadline has passed; a 20
// ms deadline prints as "0" seconds through %.0f.
std::string raport(Cautare& c, std::string_view nume, size_t numar,
                   std::chrono::milliseconds termen) {
    std::vector<gasit>& g = c.gasite();
    const std::string n(nume);
    char buf[512];
    if (g.empty()) {
        if (c.expirat()) {
            std::snprintf(buf, sizeof buf, "%.0f", std::chrono::duration<double>(termen).count());
            return "Nu am găsit „" + n + "” în timpul pe care îl am la dispoziție (" + buf +
                   " secunde). Dacă știi măcar folderul, caută acolo și merge instant.";
        }
        return "Nu există niciun fișier cu „" + n + "” în nume pe calculatorul ăsta.";
    }
    std::sort(g.begin(), g.end(), [](const gasit& a, const gasit& b) {
        if (a.Modificat.tv_sec != b.Modificat.tv_sec)
            return a.Modificat.tv_sec > b.Modificat.tv_sec;
        return a.Modificat.tv_nsec > b.Modificat.tv_nsec;
    });
    std::string r = std::to_string(g.size()) + " potriviri pentru „" + n + "”";
    // The count note takes precedence over the time note, and expiry is judged when the report is
    // built.
    if (c.oprit()) {
        r += " (m-am oprit la " + std::to_string(numar) + ")";
    } else if (c.expirat()) {
        r += " (căutare oprită de timp, pot fi și altele)";
    }
    r += ":\n";
    for (const gasit& x : g) {
        r += x.Cale;
        r += '\t';
        r += marimeOm(x.Octeti);
        r += '\t';
        r += momentLocal(x.Modificat);
        r += '\n';
    }
    return limitaIesire(std::move(r));
}

}  // namespace

bool potriveste(std::string_view numeFisier, std::string_view model) {
    return Potrivitor(model)(numeFisier);
}

std::vector<std::string> radacini() {
    std::vector<std::string> r;
    if (std::string acasa = DosarAcasa(); !acasa.empty()) r.push_back(std::move(acasa));
    r.push_back("/");
    return r;
}

// GB and MB get one decimal and KB is truncated: 1048575 gives "1023 KB", while 1073741823 gives
// "1024.0 MB" because %.1f rounds. Negative sizes fall into the "B" branch.
std::string marimeOm(int64_t octeti) {
    char buf[64];
    if (octeti >= 1073741824) {
        std::snprintf(buf, sizeof buf, "%.1f GB", static_cast<double>(octeti) / 1073741824.0);
    } else if (octeti >= 1048576) {
        std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(octeti) / 1048576.0);
    } else if (octeti < 1024) {
        std::snprintf(buf, sizeof buf, "%lld B", static_cast<long long>(octeti));
    } else {
        std::snprintf(buf, sizeof buf, "%lld KB", static_cast<long long>(octeti / 1024));
    }
    return buf;
}

std::string CautaFisier(std::string_view nume, int64_t max) {
    return CautaFisier(nume, max, OptiuniCautare{});
}

std::string CautaFisier(std::string_view nume, int64_t max, const OptiuniCautare& optiuni) {
    const std::string_view n = tunde(nume);
    if (n.empty()) return "eroare: nu mi-ai spus ce fișier să caut";
    // Any max outside 1..200, including 0 and negatives, becomes 60.
    const size_t numar = (max >= 1 && max <= 200) ? static_cast<size_t>(max) : 60;
    Cautare c(n, numar, Ceas::now() + optiuni.termen);
    // r is not empty: radacini() always adds "/".
    const std::vector<std::string> r = optiuni.radacini.empty() ? radacini() : optiuni.radacini;

    // The first root (home by default) is walked alone to its end, so its hits are taken first and
    // win against repeats from later roots.
    Parcurgere(c).radacina(r.front());
    if (r.size() > 1 && !c.trebuieOprit()) {
        std::vector<std::thread> fire;
        for (size_t i = 1; i < r.size(); ++i) {
            // Each thread has its own Parcurgere and a copy of its root path; only c is shared.
            fire.emplace_back([&c, cale = r[i]] { Parcurgere(c).radacina(cale); });
        }
        for (std::thread& f : fire) f.join();
    }
    // The threads are joined by now; the hits are still read under the same lock that ofera writes
    // them under.
    std::lock_guard<std::mutex> l(c.mu());
    return raport(c, n, numar, optiuni.termen);
}

}  // namespace velmora
