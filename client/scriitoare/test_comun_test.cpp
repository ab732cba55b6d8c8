// Definitions of the shared test helpers (named *_test.cpp so that only the test binary has them).
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "client/scriitoare/test_comun.hpp"

namespace velmora::test {

// mkdtemp fills in the XXXXXX in place, so the created folder's name is read back from model.
DosarTemporar::DosarTemporar() {
    std::string model = (std::filesystem::temp_directory_path() / "scriitoare-XXXXXX").string();
    char* facut = ::mkdtemp(model.data());
    EXPECT_NE(facut, nullptr);
    cale_ = model;
}

// Owner permissions are added back to the root and to every folder below it first, so that a test
// which removed them cannot block remove_all. The error_code overloads keep the destructor from
// throwing.
DosarTemporar::~DosarTemporar() {
    std::error_code ec;
    std::filesystem::permissions(cale_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    for (auto& e : std::filesystem::recursive_directory_iterator(cale_, ec))
        if (e.is_directory(ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(cale_, ec);
}

// A file that cannot be opened reads as an empty string.
std::string citesteTot(const std::string& cale) {
    std::ifstream in(cale, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void scrieTot(const std::string& cale, const std::string& continut) {
    std::ofstream out(cale, std::ios::binary | std::ios::trunc);
    out << continut;
}

// stderr is merged into the captured output. cod is -1 when popen fails or the command did not
// exit normally, for example when a signal ended it.
std::string ruleaza(const std::string& comanda, int& cod) {
    std::string iesire;
    FILE* p = ::popen((comanda + " 2>&1").c_str(), "r");
    if (!p) {
        cod = -1;
        return iesire;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) iesire.append(buf, n);
    int stare = ::pclose(p);
    cod = WIFEXITED(stare) ? WEXITSTATUS(stare) : -1;
    return iesire;
}

namespace {

// Zip fields are little-endian; each byte goes through unsigned char first, so a high bit in a
// char cannot spread into the upper bits.
uint16_t u16(const std::string& s, size_t p) {
    return static_cast<uint16_t>(static_cast<unsigned char>(s[p]) |
                                 static_cast<unsigned char>(s[p + 1]) << 8);
}
uint32_t u32(const std::string& s, size_t p) {
    return static_cast<uint32_t>(u16(s, p)) | static_cast<uint32_t>(u16(s, p + 2)) << 16;
}

// Raw Deflate with a 15-bit window, which also inflates the writer's 12-bit streams. The output is
// sized to the declared size, and the three checks require the stream's end, exactly that many
// bytes, and no input left over.
std::string inflate(const std::string& date, uint32_t marime) {
    std::string iesire(marime, '\0');
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(date.data()));
    z.avail_in = static_cast<uInt>(date.size());
    z.next_out = reinterpret_cast<Bytef*>(iesire.data());
    z.avail_out = marime;
    int rc = inflate(&z, Z_FINISH);
    EXPECT_EQ(rc, Z_STREAM_END);
    EXPECT_EQ(z.total_out, marime);
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the end of the Deflate stream";
    inflateEnd(&z);
    return iesire;
}

}  // namespace

std::vector<intrareCitita> citesteZip(const std::string& cale) {
    std::vector<intrareCitita> intrari;
    std::string s = citesteTot(cale);
    if (s.size() < 22) {
        ADD_FAILURE() << cale << " is too short for a zip archive";
        return intrari;
    }
    size_t sfarsit = s.size() - 22;  // the writer adds no archive comment
    EXPECT_EQ(u32(s, sfarsit), 0x06054b50u);
    uint16_t numar = u16(s, sfarsit + 10);
    uint32_t marimeDirector = u32(s, sfarsit + 12);
    uint32_t director = u32(s, sfarsit + 16);
    // The central directory must end exactly where the end record begins.
    EXPECT_EQ(director + marimeDirector, sfarsit);
    size_t p = director;
    uint32_t asteptat = 0;  // entries are stored back to back, in directory order
    for (uint16_t i = 0; i < numar; ++i) {
        EXPECT_EQ(u32(s, p), 0x02014b50u);
        intrareCitita e;
        e.flaguri = u16(s, p + 8);
        e.metoda = u16(s, p + 10);
        e.ora = u16(s, p + 12);
        e.data = u16(s, p + 14);
        e.crc = u32(s, p + 16);
        e.comprimat = u32(s, p + 20);
        e.marime = u32(s, p + 24);
        uint16_t lungime = u16(s, p + 28);
        e.extraCentral = u16(s, p + 30);
        uint16_t comentariu = u16(s, p + 32);
        // Offset 42 of a directory entry holds the local header's position; 729 then skips the
        // name, extra field and comment to reach the next entry.
        uint32_t antet = u32(s, p + 42);
        e.nume = s.substr(p + 46, lungime);
        p += 46 + lungime + e.extraCentral + comentariu;

        // Each local header must start where the previous entry's data ended, and the first one at
        // 0.
        EXPECT_EQ(antet, asteptat) << e.nume;
        EXPECT_EQ(u32(s, antet), 0x04034b50u);
        EXPECT_EQ(u16(s, antet + 6), e.flaguri) << e.nume;
        EXPECT_EQ(u16(s, antet + 8), e.metoda) << e.nume;
        EXPECT_EQ(u16(s, antet + 10), e.ora) << e.nume;
        EXPECT_EQ(u16(s, antet + 12), e.data) << e.nume;
        EXPECT_EQ(u32(s, antet + 14), e.crc) << e.nume;
        // The compressed size at offset 18 is the field the writer patches after compressing, so
        // this check catches a correction that was lost.
        EXPECT_EQ(u32(s, antet + 18), e.comprimat) << e.nume;
        EXPECT_EQ(u32(s, antet + 22), e.marime) << e.nume;
        EXPECT_EQ(u16(s, antet + 26), lungime) << e.nume;
        e.extraLocal = u16(s, antet + 28);
        EXPECT_EQ(s.substr(antet + 30, lungime), e.nume);
        size_t date = antet + 30 + lungime + e.extraLocal;
        asteptat = static_cast<uint32_t>(date + e.comprimat);
        // Only method 8 is inflated; for any other method continut stays empty and its CRC is
        // computed over no bytes.
        if (e.metoda == 8) e.continut = inflate(s.substr(date, e.comprimat), e.marime);
        uint32_t crc =
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.continut.data()),
                                        static_cast<uInt>(e.continut.size())));
        EXPECT_EQ(crc, e.crc) << e.nume;
        intrari.push_back(std::move(e));
    }
    // With zero entries both the directory offset and asteptat are 0, so an empty archive passes.
    EXPECT_EQ(asteptat, director) << "gap between the last entry and the central directory";
    return intrari;
}

// Returns the first entry whose name matches.
std::string parte(const std::vector<intrareCitita>& intrari, const std::string& nume) {
    for (const auto& e : intrari)
        if (e.nume == nume) return e.continut;
    ADD_FAILURE() << "no part " << nume;
    return {};
}

}  // namespace velmora::test
