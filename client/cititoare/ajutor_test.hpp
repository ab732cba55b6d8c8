/*
 * Builds test inputs by hand: zip archives written header by header from a list of entries, a
 * small PDF with one text page per string, and a deflate stream that inflates to huge sizes while
 * only its compressed form is kept. Temporary folders remove themselves, and small wrappers read
 * and write files and run shell commands or Python fixture scripts, returning their standard
 * output.
 */
#pragma once
// Test helpers: a zip writer whose structure the test controls byte for byte (stored or
// deflated entries, duplicate names, lying sizes), a minimal PDF writer, temporary folders and
// the independent writers run through the system's Python.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::fixturi {

namespace fs = std::filesystem;

struct IntrareZip {
    std::string nume;
    std::string date;
    bool comprimat = true;
    int64_t dimensiuneDeclarata = -1;  // the size written in the headers, when >= 0
    bool criptat = false;              // only the flag: the data stays plain
    // Already deflated data with its CRC and real size, for entries too large to hold inflated.
    std::string gataComprimat{};
    // CRC-32 of the inflated bytes; used only when gataComprimat is not empty.
    uint32_t crc = 0;
};

// An entry that inflates to `prefix`, then `n` spaces, then `sufix`, built without ever
// holding the inflated bytes.
inline IntrareZip bomba(const std::string& nume, const std::string& prefix, size_t n,
                        const std::string& sufix, int64_t declarata) {
    // The entry starts empty and marked compressed; only gataComprimat and crc are filled below.
    IntrareZip e{nume, {}, true, declarata};
    z_stream z{};
    // Level 1 raw deflate (window bits -15, no zlib header, as zip method 8 stores it) with
    // run-length strategy, which keeps long runs of spaces very small.
    deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE);
    uLong crc = crc32(0, nullptr, 0);
    // Spaces are fed in 1 MiB pieces, so n can far exceed what the test could hold in memory.
    const std::string spatii(1 << 20, ' ');
    std::string iesire(1 << 16, '\0');
    const auto hraneste = [&](const std::string& b, int final) {
        // The CRC runs over the inflated input, which is what the zip headers carry.
        crc = crc32(crc, reinterpret_cast<const Bytef*>(b.data()), static_cast<uInt>(b.size()));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(b.data()));
        z.avail_in = static_cast<uInt>(b.size());
        // Deflate is called again while it fills the whole 64 KiB output buffer; a call that
        // leaves room has taken all input given; each filled part is appended.
        do {
            z.next_out = reinterpret_cast<Bytef*>(iesire.data());
            z.avail_out = static_cast<uInt>(iesire.size());
            deflate(&z, final);
            e.gataComprimat.append(iesire.data(), iesire.size() - z.avail_out);
        } while (z.avail_out == 0);
    };
    hraneste(prefix, Z_NO_FLUSH);
    // For n of 2.5 MiB this feeds 1 MiB, 1 MiB, then 0.5 MiB.
    for (size_t r = n; r > 0;) {
        const size_t k = std::min(r, spatii.size());
        hraneste(spatii.substr(0, k), Z_NO_FLUSH);
        r -= k;
    }
    // Only the suffix is fed with Z_FINISH, which closes the stream.
    hraneste(sufix, Z_FINISH);
    deflateEnd(&z);
    e.crc = static_cast<uint32_t>(crc);
    if (declarata < 0)
        e.dimensiuneDeclarata = static_cast<int64_t>(prefix.size() + n + sufix.size());
    return e;
}

// Little-endian, as zip fields are stored: 0x1234 writes 0x34 then 0x12.
inline void scrie16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
inline void scrie32(std::string& s, uint32_t v) {
    scrie16(s, static_cast<uint16_t>(v & 0xFFFF));
    scrie16(s, static_cast<uint16_t>(v >> 16));
}

// deflateBound sizes the buffer for the worst case, so one Z_FINISH call emits the whole stream
// and total_out gives its length.
inline std::string deflateBrut(const std::string& date) {
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string iesire(deflateBound(&z, date.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(date.data()));
    z.avail_in = static_cast<uInt>(date.size());
    z.next_out = reinterpret_cast<Bytef*>(iesire.data());
    z.avail_out = static_cast<uInt>(iesire.size());
    deflate(&z, Z_FINISH);
    iesire.resize(z.total_out);
    deflateEnd(&z);
    return iesire;
}

inline std::string zipDin(const std::vector<IntrareZip>& intrari) {
    std::string corp, central;
    for (const auto& e : intrari) {
        const bool gata = !e.gataComprimat.empty();
        const std::string date = gata          ? e.gataComprimat
                                 : e.comprimat ? deflateBrut(e.date)
                                               : e.date;
        // The CRC is of the plain bytes even when they are stored deflated or flagged as
        // encrypted.
        const auto crc =
            gata ? e.crc
                 : static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.date.data()),
                                               static_cast<uInt>(e.date.size())));
        // Only the inflated size can be declared falsely; the compressed size always matches the
        // stored bytes.
        const auto dim =
            static_cast<uint32_t>(e.dimensiuneDeclarata >= 0 ? e.dimensiuneDeclarata
                                                             : static_cast<int64_t>(e.date.size()));
        const auto offset = static_cast<uint32_t>(corp.size());
        // Method 8 is deflate and 0 is stored; it follows comprimat even for precomputed data,
        // which bomba marks compressed.
        const uint16_t metoda = e.comprimat ? 8 : 0;
        // Local header: signature, version 20, flags with bit 0 for encryption, method, zero time
        // and date, CRC, compressed and inflated sizes, name length and no extra field, then the
        // name and data.
        scrie32(corp, 0x04034b50);
        scrie16(corp, 20);
        scrie16(corp, e.criptat ? 1 : 0);
        scrie16(corp, metoda);
        scrie32(corp, 0);
        scrie32(corp, crc);
        scrie32(corp, static_cast<uint32_t>(date.size()));
        scrie32(corp, dim);
        scrie16(corp, static_cast<uint16_t>(e.nume.size()));
        scrie16(corp, 0);
        corp += e.nume + date;
        // Central directory entry: the same fields plus version made by, no comment, disk 0, zero
        // attributes and the offset of the local header.
        scrie32(central, 0x02014b50);
        scrie16(central, 20);
        scrie16(central, 20);
        scrie16(central, e.criptat ? 1 : 0);
        scrie16(central, metoda);
        scrie32(central, 0);
        scrie32(central, crc);
        scrie32(central, static_cast<uint32_t>(date.size()));
        scrie32(central, dim);
        scrie16(central, static_cast<uint16_t>(e.nume.size()));
        scrie16(central, 0);
        scrie16(central, 0);
        scrie16(central, 0);
        scrie16(central, 0);
        scrie32(central, 0);
        scrie32(central, offset);
        central += e.nume;
    }
    // End record: disk numbers 0, the entry count twice, the directory's size and its offset,
    // which equals the size of all local parts since the directory follows them, and no comment.
    std::string z = corp + central;
    scrie32(z, 0x06054b50);
    scrie16(z, 0);
    scrie16(z, 0);
    scrie16(z, static_cast<uint16_t>(intrari.size()));
    scrie16(z, static_cast<uint16_t>(intrari.size()));
    scrie32(z, static_cast<uint32_t>(central.size()));
    scrie32(z, static_cast<uint32_t>(corp.size()));
    scrie16(z, 0);
    return z;
}

// One page per text; an empty text gives a page without text. `criptat` adds an encryption
// dictionary whose user password is not empty, so the file opens locked.
inline std::string pdfDin(const std::vector<std::string>& pagini, bool criptat = false) {
    // Object i+1 is obiecte[i]: 1 catalog, 2 page tree, 3 font, then each page at 4+2i and its
    // content at 5+2i; two pages use 4 to 7 and an encryption dictionary becomes 8.
    std::vector<std::string> obiecte;
    std::string kids;
    const size_t n = pagini.size();
    obiecte.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    for (size_t i = 0; i < n; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    obiecte.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    obiecte.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (size_t i = 0; i < n; ++i) {
        obiecte.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << "
            "/Font << /F1 3 0 R >> >> /Contents " +
            std::to_string(5 + 2 * i) + " 0 R >>");
        std::string flux;
        if (!pagini[i].empty()) {
            // Font F1 at 12 points, starting at 72,720 with 14 points of leading; each line is
            // shown with the ' operator, which moves to the next line first.
            flux = "BT /F1 12 Tf 72 720 Td 14 TL";
            std::istringstream linii(pagini[i]);
            for (std::string l; std::getline(linii, l);) flux += " (" + l + ") '";
            flux += " ET";
        }
        // Length counts only the stream bytes, not the line breaks around them.
        obiecte.push_back("<< /Length " + std::to_string(flux.size()) + " >>\nstream\n" + flux +
                          "\nendstream");
    }
    if (criptat) {
        obiecte.push_back("<< /Filter /Standard /V 1 /R 2 /O <" + std::string(64, 'a') + "> /U <" +
                          std::string(64, 'b') + "> /P -4 >>");
    }
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> pozitii;
    for (size_t i = 0; i < obiecte.size(); ++i) {
        // Byte offset of each object, for the cross-reference table.
        pozitii.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + obiecte[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // Entry 0 is the free head with generation 65535; every entry line is exactly 20 bytes, as the
    // %010zu format below also gives.
    pdf += "xref\n0 " + std::to_string(obiecte.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t p : pozitii) {
        char linie[32];
        std::snprintf(linie, sizeof linie, "%010zu 00000 n \n", p);
        pdf += linie;
    }
    // Size counts entry 0 too, so it is one more than the object count.
    pdf += "trailer\n<< /Size " + std::to_string(obiecte.size() + 1) + " /Root 1 0 R";
    if (criptat) {
        // The encryption dictionary was pushed last, so its number equals the object count.
        pdf += " /Encrypt " + std::to_string(obiecte.size()) + " 0 R /ID [<" +
               std::string(32, 'c') + "> <" + std::string(32, 'c') + ">]";
    }
    // startxref holds the byte offset where "xref" begins.
    pdf += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// A temporary folder removed with everything in it when the test ends.
class DosarTemporar {
  public:
    DosarTemporar() {
        std::string sablon = (fs::temp_directory_path() / "velmora-XXXXXX").string();
        cale_ = mkdtemp(sablon.data());
    }
    ~DosarTemporar() {
        std::error_code e;
        // Owner rights are added back first so a test that removed them does not leave the folder
        // behind; the error_code forms keep the destructor from throwing.
        fs::permissions(cale_, fs::perms::owner_all, fs::perm_options::add, e);
        fs::remove_all(cale_, e);
    }
    const fs::path& cale() const { return cale_; }
    std::string operator/(const std::string& nume) const { return (cale_ / nume).string(); }

  private:
    fs::path cale_;
};

inline void scrieFisier(const std::string& cale, const std::string& date) {
    fs::create_directories(fs::path(cale).parent_path());
    // The temporary stream is flushed and closed at the end of the statement.
    std::ofstream(cale, std::ios::binary) << date;
}

inline std::string citesteFisier(const std::string& cale) {
    std::ifstream f(cale, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Runs a command and returns its standard output.
inline std::string ruleaza(const std::string& comanda) {
    std::string iesire;
    FILE* p = popen(comanda.c_str(), "r");
    if (!p) return iesire;
    char b[4096];
    // Reads until end of file; only standard output is captured, and the exit status from pclose
    // is dropped.
    for (size_t n; (n = fread(b, 1, sizeof b, p)) > 0;) iesire.append(b, n);
    pclose(p);
    return iesire;
}

// A fixture script of this folder, run by the system's Python (which has python-docx and
// openpyxl) with the given arguments.
inline std::string python(const std::string& script, const std::string& argumente) {
    // VELMORA_SURSA must expand to a string literal, joined to the path at compile time; the
    // arguments reach the shell unquoted.
    return ruleaza("/usr/bin/python3 " VELMORA_SURSA "/client/cititoare/fixturi/" + script + " " +
                   argumente);
}

}  // namespace velmora::fixturi
