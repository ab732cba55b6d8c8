/*
 * Tests CitestePdf on PDFs generated by a fixture: empty pages, scanned-looking files, truncation
 * at whole pages and malformed inputs. It also checks that poppler's stderr output is suppressed,
 * and compares word sets with pdftotext on PDFs found under /usr/share/doc.
 */
#include "client/cititoare/citeste_pdf.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "client/cititoare/ajutor_test.hpp"

namespace velmora {
namespace {

using fixturi::DosarTemporar;

class Pdf : public ::testing::Test {
  protected:
    std::string citeste(const std::string& nume, const std::string& continut) {
        fixturi::scrieFisier(dosar_ / nume, continut);
        return CitestePdf(dosar_ / nume);
    }
    DosarTemporar dosar_;
};

TEST_F(Pdf, PaginileFaraTextLipsesc) {
    // Page 2 has no text, so it has no heading, and the output jumps from page 1 to page 3.
    EXPECT_EQ(citeste("trei.pdf", fixturi::pdfDin({"unu", "", "trei\nrandul doi"})),
              "PDF cu 3 pagini.\n--- pagina 1 ---\nunu\n\n--- pagina 3 ---\ntrei\nrandul doi");
}

TEST_F(Pdf, DocumentScanat) {
    EXPECT_EQ(citeste("scan.pdf", fixturi::pdfDin(std::vector<std::string>(12, ""))),
              "(PDF cu 12 pagini, fără strat de text — pare scanat)");
}

TEST_F(Pdf, SeOpresteDupaPaginaCareTreceDeLimita) {
    std::vector<std::string> pagini;
    // 200 pages of 40 lines each are far over the 40000-byte limit, so extraction must stop
    // partway through.
    for (int p = 1; p <= 200; ++p) {
        std::string text;
        for (int l = 0; l < 40; ++l)
            text += "pagina " + std::to_string(p) + " randul " + std::to_string(l) + "\n";
        pagini.push_back(text);
    }
    const std::string r = citeste("lung.pdf", fixturi::pdfDin(pagini));
    ASSERT_GT(r.size(), 40000u);
    // 12 bytes: "…" takes three bytes in UTF-8 and "ă" two.
    EXPECT_EQ(r.substr(r.size() - 12), "\n…(tăiat)");
    EXPECT_EQ(r.rfind("PDF cu 200 pagini.\n--- pagina 1 ---\n", 0), 0u);
    // Whole pages only: the last one shown ends with its last line.
    const size_t ultima = r.rfind("--- pagina ");
    // Skipping the 11 characters of "--- pagina " leaves the number of the last page shown.
    const int k = std::stoi(r.substr(ultima + 11));
    EXPECT_LT(k, 200);
    // The last page shown must end with its final line, 39, right before the marker: the page that
    // crosses the limit is kept whole.
    EXPECT_NE(r.find("pagina " + std::to_string(k) + " randul 39\n\n…(tăiat)"), std::string::npos);
    EXPECT_LT(r.size(), 40000u + 2000u);
}

TEST_F(Pdf, IntrariStricateDauText) {
    const std::string bun = fixturi::pdfDin({"text"});
    const struct {
        const char* nume;
        std::string continut, inceput;
    } cazuri[] = {
        {"nu e pdf", "doar text", "eroare: "},
        {"gol", "", "eroare: "},
        {"criptat", fixturi::pdfDin({"secret"}, true), "eroare: PDF-ul este protejat cu parolă"},
        {"xref stricat", std::string(bun).replace(bun.find("xref"), 4, "xxxx"),
         "PDF cu 1 pagini.\n"},
        {"trunchiat", bun.substr(0, bun.size() / 2), ""},
        {"antet si gunoi", "%PDF-1.7\n" + std::string(5000, '\x01'), "eroare: "},
    };
    for (const auto& c : cazuri) {
        // stderr is captured around each read to prove that poppler's own error messages never
        // reach it.
        testing::internal::CaptureStderr();
        const std::string r = citeste("x.pdf", c.continut);
        const std::string stderr_ = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.substr(0, c.inceput.size()), c.inceput) << c.nume << ": " << r;
        EXPECT_TRUE(r.rfind("eroare: ", 0) == 0 || r.find("PDF cu ") != std::string::npos)
            << c.nume << ": " << r;
        EXPECT_EQ(stderr_, "") << c.nume << ": the library's own complaints stay silent";
    }
    EXPECT_EQ(CitestePdf(dosar_ / "lipsa.pdf"),
              "eroare: stat " + (dosar_ / "lipsa.pdf") + ": No such file or directory");
}

// Words are whitespace-separated tokens, collected into a set so that order and repeats don't
// matter.
std::set<std::string> cuvinte(const std::string& text) {
    std::set<std::string> s;
    std::istringstream in(text);
    for (std::string c; in >> c;) s.insert(c);
    return s;
}

// PDF files shipped by Debian packages: our text holds every word that pdftotext extracts from
// the same pages.
TEST(PdfReal, CuvinteleLuiPdftotext) {
    const std::string lista = fixturi::ruleaza(
        "find /usr/share/doc -name '*.pdf' -size -20M 2>/dev/null | sort | head -5");
    std::istringstream in(lista);
    int verificate = 0;
    for (std::string cale; std::getline(in, cale);) {
        const std::string r = CitestePdf(cale);
        ASSERT_EQ(r.rfind("PDF cu ", 0), 0u) << cale << ": " << r.substr(0, 200);
        const size_t ultima = r.rfind("--- pagina ");
        const int k = std::stoi(r.substr(ultima + 11));
        const std::set<std::string> ale_noastre = cuvinte(r);
        const std::string ref = fixturi::ruleaza("pdftotext -q -enc UTF-8 -f 1 -l " +
                                                 std::to_string(k) + " '" + cale + "' -");
        size_t lipsa = 0;
        for (const auto& c : cuvinte(ref)) lipsa += ale_noastre.count(c) == 0;
        EXPECT_EQ(lipsa, 0u) << cale;
        ++verificate;
    }
    if (verificate == 0) GTEST_SKIP() << "no PDF under /usr/share/doc";
}

}  // namespace
}  // namespace velmora
