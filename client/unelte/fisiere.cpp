/*
 * Small POSIX file helpers that report failures as texts of the form "operation path: system
 * message". They read a file up to a byte limit, create a chain of folders, take the parent of a
 * path and replace a file's whole content. A local Descriptor closes each opened descriptor on
 * every return path.
 */
#include "client/unelte/fisiere.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora {

namespace {

// Closes the descriptor on every way out.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return fd_; }
    // Closing can report a late write failure, so writers ask for it.
    int inchide() {
        const int r = close(fd_);
        fd_ = -1;
        return r;
    }

  private:
    int fd_;
};

}  // namespace

// For example, ("open", "/a", ENOENT) gives "open /a: No such file or directory".
std::string EroareSistem(std::string_view operatie, std::string_view cale, int numarEroare) {
    std::string r(operatie);
    r += ' ';
    r += cale;
    r += ": ";
    r += std::strerror(numarEroare);
    return r;
}

Sau<std::string> CitesteFisier(const std::string& cale, size_t maxOcteti) {
    Descriptor f(open(cale.c_str(), O_RDONLY | O_CLOEXEC));
    if (f.fd() < 0) return {{}, Eroare::cu(EroareSistem("open", cale, errno))};
    std::string text;
    struct stat st;
    // Only a regular file with a known size gets a reservation, capped at maxOcteti; pipes and
    // empty files grow as they are read.
    if (fstat(f.fd(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        text.reserve(std::min<size_t>(static_cast<size_t>(st.st_size), maxOcteti));
    }
    char buf[65536];
    // The request shrinks near the limit, so the text never exceeds maxOcteti bytes; a read
    // interrupted by a signal is retried.
    while (text.size() < maxOcteti) {
        const ssize_t n = read(f.fd(), buf, std::min(sizeof buf, maxOcteti - text.size()));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            // A folder opens read-only without error, so it fails here as "read ...: Is a
            // directory".
            return {{}, Eroare::cu(EroareSistem("read", cale, errno))};
        }
        text.append(buf, static_cast<size_t>(n));
    }
    return {std::move(text), {}};
}

Eroare CreeazaDosare(const std::string& cale) {
    struct stat st;
    // An empty path or an existing folder needs nothing; an existing non-folder fails with
    // ENOTDIR.
    if (cale.empty() || stat(cale.c_str(), &st) == 0) {
        if (!cale.empty() && !S_ISDIR(st.st_mode)) {
            return Eroare::cu(EroareSistem("mkdir", cale, ENOTDIR));
        }
        return {};
    }
    const size_t bara = cale.find_last_of('/');
    // Parents are created first, outermost first, and bara > 0 stops the recursion at "/" for
    // absolute paths.
    if (bara != std::string::npos && bara > 0) {
        if (Eroare e = CreeazaDosare(cale.substr(0, bara))) return e;
    }
    // EEXIST is accepted in case the folder appeared between stat and mkdir.
    if (mkdir(cale.c_str(), 0755) != 0 && errno != EEXIST) {
        return Eroare::cu(EroareSistem("mkdir", cale, errno));
    }
    return {};
}

// For example, "a.txt" gives ".", "/a" gives "/" and "x/y/z" gives "x/y".
std::string DosarParinte(const std::string& cale) {
    const size_t bara = cale.find_last_of('/');
    if (bara == std::string::npos) return ".";
    if (bara == 0) return "/";
    return cale.substr(0, bara);
}

Eroare ScrieFisierIntreg(const std::string& cale, std::string_view continut) {
    Descriptor f(open(cale.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (f.fd() < 0) return Eroare::cu(EroareSistem("open", cale, errno));
    size_t scris = 0;
    // write may take only part of the data, so the loop runs until every byte is written.
    while (scris < continut.size()) {
        const ssize_t n = write(f.fd(), continut.data() + scris, continut.size() - scris);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Eroare::cu(EroareSistem("write", cale, errno));
        }
        scris += static_cast<size_t>(n);
    }
    // close can report a write failure that write itself did not.
    if (f.inchide() != 0) return Eroare::cu(EroareSistem("close", cale, errno));
    return {};
}

}  // namespace velmora
