/*
 * Tests scrieZip end to end: each test writes into a fresh scratch folder, then checks the result
 * with citesteZip's byte-level reader, with external unzip and Python readers, or with filesystem
 * checks. The sample package mixes an empty part, non-ASCII names, a large repetitive part and a
 * 300000-byte random part, which is larger than the 64 KiB write buffer. Together they exercise
 * both compressor streams and the header correction made on disk. The failure tests check that the
 * target is unchanged and that no .velmora-tmp file is left, and the last test runs four threads
 * against one target.
 */
#include "client/scriitoare/scrie_zip.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <thread>

#include "client/scriitoare/test_comun.hpp"

namespace velmora {
namespace {

using test::citesteTot;
using test::citesteZip;
using test::DosarTemporar;
using test::ruleaza;
using test::scrieTot;

// A seeded mt19937 makes the same seed always give the same bytes, so the concurrency test can
// rebuild a thread's expected part from its index alone.
std::string aleator(size_t n, unsigned samanta) {
    std::mt19937 g(samanta);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(g());
    return s;
}

// The repetitive document is far above the 4096-byte threshold, so it goes through the large
// stream, while the short XML parts and the empty part go through the small one.
std::vector<parteZip> pachetDeProba() {
    std::string repetat;
    for (int i = 0; i < 20000; ++i)
        repetat += "<w:p><w:r><w:t>rând " + std::to_string(i) + "</w:t></w:r></w:p>";
    return {
        {"[Content_Types].xml", "<?xml version=\"1.0\"?>\n<Types/>"},
        {"gol.xml", ""},
        {"word/document.xml", repetat},
        {"ppt/diacritice-șț.xml", "ăîâșț"},
        // Larger than the write buffer and incompressible, so its header is corrected on disk.
        {"media/zgomot.bin", aleator(300000, 7)},
        {"z/ultima.xml", "<a/>"},
    };
}

TEST(ScrieZip, EntriesKeepNamesOrderAndContentWithDeflateZeroDatesAndNoExtraFields) {
    DosarTemporar d;
    auto parti = pachetDeProba();
    std::string cale = d / "p.docx";
    ASSERT_FALSE(scrieZip(cale, parti));

    auto intrari = citesteZip(cale);
    ASSERT_EQ(intrari.size(), parti.size());
    for (size_t i = 0; i < parti.size(); ++i) {
        SCOPED_TRACE(parti[i].nume);
        EXPECT_EQ(intrari[i].nume, parti[i].nume);
        EXPECT_EQ(intrari[i].metoda, 8);
        EXPECT_EQ(intrari[i].ora, 0);
        EXPECT_EQ(intrari[i].data, 0);
        EXPECT_EQ(intrari[i].extraLocal, 0);
        EXPECT_EQ(intrari[i].extraCentral, 0);
        EXPECT_EQ(intrari[i].continut, parti[i].continut);
    }
    // A bound of one fifth of the original size is loose enough for level 3 and still proves that
    // Deflate really ran on the data.
    EXPECT_LT(intrari[2].comprimat, intrari[2].marime / 5) << "repetitive XML should shrink";
    // A successful write renames the temporary file away, so nothing may remain under that name.
    EXPECT_FALSE(std::filesystem::exists(cale + ".velmora-tmp"));
}

TEST(ScrieZip, IndependentReadersAcceptTheArchive) {
    DosarTemporar d;
    std::string cale = d / "p.zip";
    ASSERT_FALSE(scrieZip(cale, pachetDeProba()));
    int cod = 0;
    std::string iesire = ruleaza("unzip -tq '" + cale + "'", cod);
    EXPECT_EQ(cod, 0) << iesire;
    iesire = ruleaza(
        "/usr/bin/python3 -c \"import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
        "print(z.testzip(), [i.date_time for i in z.infolist()][0])\" '" +
            cale + "'",
        cod);
    EXPECT_EQ(cod, 0) << iesire;
    // Python's zipfile decodes a zero DOS date and time as (1980, 0, 0, 0, 0, 0), and testzip
    // returns None only when every entry's CRC matches.
    EXPECT_EQ(iesire, "None (1980, 0, 0, 0, 0, 0)\n");
}

TEST(ScrieZip, EmptyListGivesAnEmptyArchive) {
    DosarTemporar d;
    std::string cale = d / "gol.zip";
    ASSERT_FALSE(scrieZip(cale, {}));
    EXPECT_TRUE(citesteZip(cale).empty());
    // 22 bytes is the end-of-central-directory record alone, with no local headers, no directory
    // entries and no comment.
    EXPECT_EQ(std::filesystem::file_size(cale), 22u);
}

TEST(ScrieZip, CreatesMissingFoldersWith0755) {
    DosarTemporar d;
    // A fixed umask of 022 makes mkdir's 0755 land exactly; the old mask is restored before any
    // assertion can return early.
    mode_t vechi = ::umask(022);
    Eroare e = scrieZip(d / "a/b/c/p.docx", {{"x.xml", "<x/>"}});
    ::umask(vechi);
    ASSERT_FALSE(e) << e.text();
    for (std::string dosar : {"a", "a/b", "a/b/c"}) {
        struct stat st {};
        ASSERT_EQ(::stat((d / dosar).c_str(), &st), 0) << dosar;
        EXPECT_EQ(st.st_mode & 07777, 0755u) << dosar;
    }
    EXPECT_EQ(citesteZip(d / "a/b/c/p.docx").size(), 1u);
}

TEST(ScrieZip, ReplacesAnExistingFileWhole) {
    DosarTemporar d;
    std::string cale = d / "p.docx";
    // The old file is much longer than the new archive, so any tail left over would move the last
    // 22 bytes and citesteZip would not find the end record.
    scrieTot(cale, std::string(500000, 'v'));
    ASSERT_FALSE(scrieZip(cale, {{"nou.xml", "<nou/>"}}));
    auto intrari = citesteZip(cale);
    ASSERT_EQ(intrari.size(), 1u);
    EXPECT_EQ(intrari[0].continut, "<nou/>");
}

// Every failure leaves the target as it was and no temporary file behind.
struct cazEsec {
    // Label shown by SCOPED_TRACE.
    const char* nume;
    // Builds the obstacle before scrieZip runs; it receives the target path that tinta computed.
    void (*pregateste)(const DosarTemporar&, const std::string& tinta);
    // Computes the target path inside the case's own scratch folder.
    std::string (*tinta)(const DosarTemporar&);
};

TEST(ScrieZip, FailuresLeaveTheTargetAndNoTemporaryFile) {
    const cazEsec cazuri[] = {
        {"folder path runs through a file",
         [](const DosarTemporar& d, const std::string&) { scrieTot(d / "fisier", "x"); },
         [](const DosarTemporar& d) { return d / "fisier/sub/p.docx"; }},
        {"temporary name taken by a folder",
         [](const DosarTemporar&, const std::string& t) {
             // A non-empty folder under the temporary name makes open fail; aveaTemporar is then
             // true, so the check for a leftover temporary file is skipped in this case.
             std::filesystem::create_directory(t + ".velmora-tmp");
             std::filesystem::create_directory(t + ".velmora-tmp/ocupat");
             scrieTot(t, "vechi");
         },
         [](const DosarTemporar& d) { return d / "p.docx"; }},
        {"target is a folder that cannot be replaced",
         [](const DosarTemporar&, const std::string& t) {
             // The archive is written, but renaming a file over a non-empty folder fails, so the
             // error path must unlink the temporary file.
             std::filesystem::create_directory(t);
             scrieTot(t + "/in.txt", "vechi");
         },
         [](const DosarTemporar& d) { return d / "p.docx"; }},
    };
    for (const auto& c : cazuri) {
        SCOPED_TRACE(c.nume);
        DosarTemporar d;
        std::string tinta = c.tinta(d);
        c.pregateste(d, tinta);
        // The target's content is compared only when it was a regular file, and a leftover
        // temporary file is checked only when the case did not create that name itself.
        bool eraFisier = std::filesystem::is_regular_file(tinta);
        std::string inainte = eraFisier ? citesteTot(tinta) : "";
        bool aveaTemporar = std::filesystem::exists(tinta + ".velmora-tmp");

        Eroare e = scrieZip(tinta, {{"a.xml", "<a/>"}});
        EXPECT_TRUE(e);
        EXPECT_FALSE(e.text().empty());
        if (eraFisier) {
            EXPECT_EQ(citesteTot(tinta), inainte);
        }
        if (!aveaTemporar) {
            EXPECT_FALSE(std::filesystem::exists(tinta + ".velmora-tmp"));
        }
    }
}

// A full disk while the archive is written: the file-size limit makes write() fail with EFBIG
// part-way through, as ENOSPC would.
TEST(ScrieZip, WriteErrorPartWayRemovesTheTemporaryFileAndKeepsTheTarget) {
    DosarTemporar d;
    std::string tinta = d / "p.pptx";
    scrieTot(tinta, "continut vechi");
    rlimit vechi{};
    // A 200000-byte soft limit on file size makes a later write fail with EFBIG. SIGXFSZ is
    // ignored because otherwise the process would be killed instead of write returning the error.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &vechi), 0);
    auto semnal = ::signal(SIGXFSZ, SIG_IGN);
    rlimit mic = vechi;
    mic.rlim_cur = 200000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &mic), 0);
    Eroare e = scrieZip(tinta, {{"a.xml", "<a/>"}, {"b.bin", aleator(1000000, 3)}});
    ::setrlimit(RLIMIT_FSIZE, &vechi);
    ::signal(SIGXFSZ, semnal);

    ASSERT_TRUE(e);
    // scrieArhiva and Iesire report errors with the path they write to, which is the temporary
    // file.
    EXPECT_NE(e.text().find("p.pptx.velmora-tmp"), std::string::npos) << e.text();
    EXPECT_EQ(citesteTot(tinta), "continut vechi");
    EXPECT_FALSE(std::filesystem::exists(tinta + ".velmora-tmp"));
}

TEST(ScrieZip, SimultaneousWritesToOneTargetGiveOneWholePackage) {
    DosarTemporar d;
    std::string tinta = d / "p.docx";
    std::vector<std::thread> fire;
    for (unsigned i = 0; i < 4; ++i)
        fire.emplace_back([&tinta, i] {
            // Thread i writes a first part of length 200000+i made of the letter 'a'+i, so the
            // length of the surviving part identifies the writer.
            EXPECT_FALSE(scrieZip(tinta, {{"a.xml", std::string(200000 + i, 'a' + i)},
                                          {"z.bin", aleator(200000, i)}}));
        });
    for (auto& f : fire) f.join();
    auto intrari = citesteZip(tinta);
    ASSERT_EQ(intrari.size(), 2u);
    // Recovers the winning thread's index and requires the random part to come from the same
    // thread, which shows that the two writes were not mixed.
    size_t i = intrari[0].continut.size() - 200000;
    EXPECT_EQ(intrari[0].continut, std::string(200000 + i, 'a' + i));
    EXPECT_EQ(intrari[1].continut, aleator(200000, static_cast<unsigned>(i)));
}

}  // namespace
}  // namespace velmora
