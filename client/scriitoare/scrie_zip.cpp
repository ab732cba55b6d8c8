#include "client/scriitoare/scrie_zip.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

namespace velmora {
namespace {

Eroare eroareSistem(std::string_view operatie, const std::string& cale, int cod) {
    return Eroare::cu(std::string(operatie) + " " + cale + ": " + std::strerror(cod));
}

// Missing folders are made one level at a time so that each gets exactly 0755 (minus the mask);
// std::filesystem::create_directories would ask for 0777.
Eroare creeazaDosare(const std::string& cale) {
    for (size_t p = cale.find('/', 1); p != std::string::npos; p = cale.find('/', p + 1)) {
        std::string dosar = cale.substr(0, p);
        if (dosar.empty() || dosar.back() == '/') continue;
        if (::mkdir(dosar.c_str(), 0755) == 0 || errno == EEXIST) continue;
        int cod = errno;
        struct stat st {};
        if (::stat(dosar.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        return eroareSistem("mkdir", dosar, cod);
    }
    return {};
}

// Buffered output to one file descriptor. The first failure is kept and every later write is
// dropped, so an error inside an entry surfaces when the archive is finished.
class Iesire {
  public:
    Iesire(int fd, std::string cale) : fd_(fd), cale_(std::move(cale)) { tampon_.resize(1 << 16); }

    uint64_t pozitie() const { return scris_ + folosit_; }
    const Eroare& eroare() const { return eroare_; }

    void scrie(const void* date, size_t n) {
        auto* p = static_cast<const unsigned char*>(date);
        while (n > 0) {
            if (folosit_ == tampon_.size()) goleste();
            size_t k = std::min(n, tampon_.size() - folosit_);
            std::memcpy(tampon_.data() + folosit_, p, k);
            folosit_ += k;
            p += k;
            n -= k;
        }
    }
    void scrie(std::string_view s) { scrie(s.data(), s.size()); }
    void u16(uint16_t v) {
        unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        scrie(b, 2);
    }
    void u32(uint32_t v) {
        unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16),
                              static_cast<unsigned char>(v >> 24)};
        scrie(b, 4);
    }

    // Free room at the end of the buffer, for the compressor to fill in place.
    unsigned char* liber(size_t& n) {
        if (folosit_ == tampon_.size()) goleste();
        n = tampon_.size() - folosit_;
        return tampon_.data() + folosit_;
    }
    void avanseaza(size_t n) { folosit_ += n; }

    // Overwrites 4 bytes already written at `unde` (a local header field known only after the
    // entry's data): in the buffer when they are still there, in the file otherwise.
    void corecteazaU32(uint64_t unde, uint32_t v) {
        unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16),
                              static_cast<unsigned char>(v >> 24)};
        if (unde >= scris_) {
            std::memcpy(tampon_.data() + (unde - scris_), b, 4);
            return;
        }
        if (eroare_) return;
        size_t inTampon = 0;
        if (unde + 4 > scris_) inTampon = unde + 4 - scris_;
        size_t inFisier = 4 - inTampon;
        if (inTampon > 0) std::memcpy(tampon_.data(), b + inFisier, inTampon);
        for (size_t gata = 0; gata < inFisier;) {
            ssize_t r = ::pwrite(fd_, b + gata, inFisier - gata, static_cast<off_t>(unde + gata));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                eroare_ = eroareSistem("write", cale_, errno);
                return;
            }
            gata += static_cast<size_t>(r);
        }
    }

    void goleste() {
        size_t gata = 0;
        while (gata < folosit_ && !eroare_) {
            ssize_t r = ::write(fd_, tampon_.data() + gata, folosit_ - gata);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0)
                eroare_ = eroareSistem("write", cale_, errno);
            else
                gata += static_cast<size_t>(r);
        }
        scris_ += folosit_;
        folosit_ = 0;
    }

  private:
    int fd_;
    std::string cale_;
    std::vector<unsigned char> tampon_;
    size_t folosit_ = 0;
    uint64_t scris_ = 0;
    Eroare eroare_;
};

struct intrare {
    uint32_t crc = 0;
    uint32_t comprimat = 0;
    uint32_t marime = 0;
    uint32_t antet = 0;  // offset of the local header
};

constexpr uint32_t kMaxim32 = std::numeric_limits<uint32_t>::max();
constexpr uint16_t kVersiune = 20;  // 2.0: Deflate
constexpr uint16_t kFlagUtf8 = 1 << 11;

// Level 3 writes packages about a third larger than the default level 6, at half its cost on
// repetitive XML (measured on the benchmark's documents).
constexpr int kNivel = 3;

// One raw Deflate stream reused for many entries; its output goes straight into the buffer.
class Compresor {
  public:
    Compresor(int bitiFereastra, int memorie) {
        std::memset(&z_, 0, sizeof z_);
        gata_ = deflateInit2(&z_, kNivel, Z_DEFLATED, -bitiFereastra, memorie,
                             Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Compresor() {
        if (gata_) deflateEnd(&z_);
    }
    Compresor(const Compresor&) = delete;
    Compresor& operator=(const Compresor&) = delete;

    bool gata() const { return gata_; }

    // Compresses `date` into `iesire`; returns the compressed size, or nullopt on a zlib fault.
    std::optional<uint64_t> comprima(std::string_view date, Iesire& iesire) {
        deflateReset(&z_);
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(date.data()));
        size_t ramas = date.size();
        uint64_t total = 0;
        for (;;) {
            uInt bucata = static_cast<uInt>(std::min<size_t>(ramas, 1u << 30));
            z_.avail_in = bucata;
            ramas -= bucata;
            int sfarsit = ramas == 0 ? Z_FINISH : Z_NO_FLUSH;
            int rc;
            do {
                size_t n = 0;
                unsigned char* loc = iesire.liber(n);
                z_.next_out = loc;
                z_.avail_out = static_cast<uInt>(n);
                rc = deflate(&z_, sfarsit);
                if (rc == Z_STREAM_ERROR) return std::nullopt;
                size_t produs = n - z_.avail_out;
                iesire.avanseaza(produs);
                total += produs;
            } while (z_.avail_out == 0 || (sfarsit == Z_FINISH && rc != Z_STREAM_END));
            if (sfarsit == Z_FINISH) return total;
        }
    }

  private:
    z_stream z_;
    bool gata_ = false;
};

Eroare scrieArhiva(Iesire& iesire, const std::vector<parteZip>& parti, const std::string& cale) {
    if (parti.size() > 0xFFFF) return Eroare::cu("zip " + cale + ": prea multe intrări");
    // Packages are mostly small parts (a slide, a relationship list). Resetting a full-size
    // stream clears a 64 KiB hash table each time, which costs more than compressing such a
    // part; a stream with a 4 KiB window and a small table compresses them just as well.
    constexpr size_t kMic = 4096;
    Compresor mic(12, 5);
    std::optional<Compresor> mare;  // made only when a part needs it
    if (!mic.gata()) return Eroare::cu("zip " + cale + ": zlib nu pornește");
    std::vector<intrare> intrari;
    intrari.reserve(parti.size());
    for (const parteZip& p : parti) {
        uint64_t antet = iesire.pozitie();
        if (p.nume.size() > 0xFFFF || p.continut.size() >= kMaxim32 || antet >= kMaxim32)
            return Eroare::cu("zip " + cale + ": intrarea " + p.nume + " e prea mare");
        intrare e;
        e.antet = static_cast<uint32_t>(antet);
        e.marime = static_cast<uint32_t>(p.continut.size());
        e.crc = static_cast<uint32_t>(crc32_z(crc32_z(0, nullptr, 0),
                                              reinterpret_cast<const Bytef*>(p.continut.data()),
                                              p.continut.size()));
        iesire.u32(0x04034b50);
        iesire.u16(kVersiune);
        iesire.u16(kFlagUtf8);
        iesire.u16(8);
        iesire.u16(0);  // time
        iesire.u16(0);  // date
        iesire.u32(e.crc);
        iesire.u32(0);  // compressed size, set below
        iesire.u32(e.marime);
        iesire.u16(static_cast<uint16_t>(p.nume.size()));
        iesire.u16(0);
        iesire.scrie(p.nume);
        if (p.continut.size() > kMic && !mare) {
            mare.emplace(15, 8);
            if (!mare->gata()) return Eroare::cu("zip " + cale + ": zlib nu pornește");
        }
        Compresor& compresor = p.continut.size() <= kMic ? mic : *mare;
        std::optional<uint64_t> comprimat = compresor.comprima(p.continut, iesire);
        if (!comprimat) return Eroare::cu("zip " + cale + ": zlib a eșuat la " + p.nume);
        if (*comprimat >= kMaxim32)
            return Eroare::cu("zip " + cale + ": intrarea " + p.nume + " e prea mare");
        e.comprimat = static_cast<uint32_t>(*comprimat);
        iesire.corecteazaU32(antet + 18, e.comprimat);
        intrari.push_back(e);
    }
    uint64_t director = iesire.pozitie();
    for (size_t i = 0; i < parti.size(); ++i) {
        const intrare& e = intrari[i];
        const std::string& nume = parti[i].nume;
        iesire.u32(0x02014b50);
        iesire.u16(kVersiune | (3 << 8));  // made by Unix, so the attributes below are read
        iesire.u16(kVersiune);
        iesire.u16(kFlagUtf8);
        iesire.u16(8);
        iesire.u16(0);
        iesire.u16(0);
        iesire.u32(e.crc);
        iesire.u32(e.comprimat);
        iesire.u32(e.marime);
        iesire.u16(static_cast<uint16_t>(nume.size()));
        iesire.u16(0);  // extra
        iesire.u16(0);  // comment
        iesire.u16(0);  // disk
        iesire.u16(0);  // internal attributes
        iesire.u32(0100644u << 16);
        iesire.u32(e.antet);
        iesire.scrie(nume);
    }
    uint64_t sfarsit = iesire.pozitie();
    if (sfarsit >= kMaxim32) return Eroare::cu("zip " + cale + ": arhiva e prea mare");
    iesire.u32(0x06054b50);
    iesire.u16(0);
    iesire.u16(0);
    iesire.u16(static_cast<uint16_t>(parti.size()));
    iesire.u16(static_cast<uint16_t>(parti.size()));
    iesire.u32(static_cast<uint32_t>(sfarsit - director));
    iesire.u32(static_cast<uint32_t>(director));
    iesire.u16(0);
    iesire.goleste();
    return iesire.eroare();
}

// Two writes to one target would share its temporary file and could rename a mix of both;
// they take turns instead. Writes to different targets do not wait for each other.
class RandPeTinta {
  public:
    explicit RandPeTinta(const std::string& tinta) : tinta_(tinta) {
        std::unique_lock lacat(mu());
        liber().wait(lacat, [&] { return !ocupate().contains(tinta_); });
        ocupate().insert(tinta_);
    }
    ~RandPeTinta() {
        {
            std::lock_guard lacat(mu());
            ocupate().erase(tinta_);
        }
        liber().notify_all();
    }
    RandPeTinta(const RandPeTinta&) = delete;
    RandPeTinta& operator=(const RandPeTinta&) = delete;

  private:
    static std::mutex& mu() {
        static std::mutex m;
        return m;
    }
    static std::condition_variable& liber() {
        static std::condition_variable c;
        return c;
    }
    static std::set<std::string>& ocupate() {
        static std::set<std::string> s;
        return s;
    }
    std::string tinta_;
};

}  // namespace

Eroare scrieZip(const std::string& cale, const std::vector<parteZip>& parti) {
    if (Eroare e = creeazaDosare(cale)) return e;
    const std::string temporar = cale + ".velmora-tmp";
    RandPeTinta rand(temporar);
    int fd = ::open(temporar.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return eroareSistem("open", temporar, errno);

    Iesire iesire(fd, temporar);
    Eroare eroare = scrieArhiva(iesire, parti, temporar);
    if (::close(fd) != 0 && !eroare) eroare = eroareSistem("close", temporar, errno);
    if (!eroare && ::rename(temporar.c_str(), cale.c_str()) != 0)
        eroare = eroareSistem("rename", temporar, errno);
    // A half-written or unmovable package is of no use to anyone: it goes, the target stays.
    if (eroare) ::unlink(temporar.c_str());
    return eroare;
}

}  // namespace velmora
