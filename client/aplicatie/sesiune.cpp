/*
 * Keeps the signed-in user and token between runs as a small JSON record. Saving goes to the
 * credential store first. Only when the store refuses does it write a private file under the
 * user's configuration folder, and a successful store write deletes any file left by an earlier
 * run. Reading prefers the store and falls back to the file, and accepts a record only when both
 * fields are non-empty strings. Forgetting clears both places, and the file is always replaced
 * through a temporary that is renamed over it.
 */
#include "client/aplicatie/sesiune.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "client/baza/extinde.hpp"
#include "comun/json_brut.hpp"
#include "comun/json_text.hpp"

namespace velmora {
namespace {

// Saving, reading and forgetting all use this one service and account pair in the store.
constexpr const char* kServiciu = "Velmora";
constexpr const char* kCont = "sesiune";

std::string dosarConfigurare() {
#ifdef __APPLE__
    const std::string acasa = DosarAcasa();
    return acasa.empty() ? std::string() : acasa + "/Library/Application Support";
#else
    // Only an absolute XDG_CONFIG_HOME is used. An empty or relative value falls through to HOME:
    // "/cfg" gives "/cfg", while "" or "cfg" gives "$HOME/.config".
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') return x;
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config";
    // An empty result makes fisierSesiune return "" as well, which turns the file fallback off.
    return {};
#endif
}

// Creates the folder and its missing parents with owner-only permissions.
bool creeazaDosare(const std::string& dosar) {
    // Visits each prefix that ends just before a slash, then the whole path: "/a/b" creates "/a"
    // and then "/a/b". Starting at 1 skips the root "/". Folders that already exist are accepted
    // as they are, and their permissions are not changed.
    for (size_t i = 1; i <= dosar.size(); ++i) {
        if (i != dosar.size() && dosar[i] != '/') continue;
        const std::string parte = dosar.substr(0, i);
        // A prefix that exists as a plain file also gives EEXIST and passes here. The next level
        // then fails with a different error, so the function returns false.
        if (::mkdir(parte.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Replaces the file whole, so that a crash never leaves half a record behind.
void scrieFisierPrivat(const std::string& cale, const std::string& continut) {
    // The temporary file sits in the same folder as the target, so the rename replaces the target
    // in one step.
    const std::string temporar = cale + ".tmp";
    // 0600 gives owner-only permissions at creation. O_TRUNC discards anything left by an earlier
    // write that failed partway.
    const int fd = ::open(temporar.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Failures are silent: the caller is told nothing, and any previous file stays as it was.
    if (fd < 0) return;
    const bool scris =
        ::write(fd, continut.data(), continut.size()) == static_cast<ssize_t>(continut.size());
    const bool inchis = ::close(fd) == 0;
    // If any step fails, the temporary file is removed and the old file is left intact.
    if (!scris || !inchis || ::rename(temporar.c_str(), cale.c_str()) != 0) {
        ::unlink(temporar.c_str());
    }
}

// Reads the whole file as bytes. Returns false when the file cannot be opened or the read fails,
// and in that case leaves continut untouched.
bool citesteFisier(const std::string& cale, std::string& continut) {
    std::ifstream f(cale, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    if (f.bad()) return false;
    continut = s.str();
    return true;
}

}  // namespace

std::string fisierSesiune() {
    const std::string dosar = dosarConfigurare();
    return dosar.empty() ? std::string() : dosar + "/Velmora/sesiune.json";
}

Sesiune::Sesiune(DepozitSecrete& depozit, std::string fisier)
    : depozit_(depozit), fisier_(std::move(fisier)) {}

void Sesiune::salveazaSesiunea(const std::string& utilizator, const std::string& jeton) {
    // TextJson escapes both values, so a token containing a quote, such as j"2, reads back
    // unchanged.
    const std::string text =
        "{\"utilizator\":" + TextJson(utilizator) + ",\"jeton\":" + TextJson(jeton) + "}";
    const Eroare e = depozit_.Pune(kServiciu, kCont, text);
    // When there is no fallback path, a store failure means the session is not kept at all.
    if (fisier_.empty()) return;
    if (!e) {
        // A session kept in the file by an earlier run moves to the store.
        ::unlink(fisier_.c_str());
        return;
    }
    // The parent folder is everything before the last slash in the path.
    const std::string dosar = fisier_.substr(0, fisier_.rfind('/'));
    if (!creeazaDosare(dosar)) return;
    scrieFisierPrivat(fisier_, text);
}

SesiuneCitita Sesiune::citesteSesiunea() {
    std::string text;
    auto din = depozit_.Ia(kServiciu, kCont);
    // A store entry wins even when the file also exists. The file is read only when the store
    // gives nothing back.
    if (din) {
        text = std::move(din.valoare);
    } else if (fisier_.empty() || !citesteFisier(fisier_, text)) {
        return {};
    }
    const auto o = ObiectBrut::Citeste(text);
    if (!o) return {};
    SesiuneCitita s;
    // A missing field, or one that is not a string (for example "jeton":5), makes text report a
    // failure, and the whole record is rejected.
    if (o.valoare.text("utilizator", s.utilizator) || o.valoare.text("jeton", s.jeton)) return {};
    if (s.utilizator.empty() || s.jeton.empty()) return {};
    s.gasita = true;
    return s;
}

void Sesiune::uitaSesiuneaSalvata() {
    // Both places are cleared unconditionally. Removing something that is not there has no effect,
    // so calling this twice is harmless.
    depozit_.Sterge(kServiciu, kCont);
    if (!fisier_.empty()) ::unlink(fisier_.c_str());
}

}  // namespace velmora
