// Real documents shipped by Debian packages, read by us and by independent readers: our text
// must hold every word they find. LibreOffice's own templates become .docx and .pptx through
// LibreOffice itself; python-docx ships a .docx of its own.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "client/cititoare/ajutor_test.hpp"
#include "client/cititoare/citeste_office.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Runs of letters and digits (any non-ASCII byte counts as a letter): the readers differ in
// what they put between words, and some leave out whole runs (content controls, for one).
std::set<std::string> cuvinte(const std::string& text) {
    std::set<std::string> s;
    std::string c;
    for (const char ch : text) {
        const auto u = static_cast<unsigned char>(ch);
        if (u >= 0x80 || std::isalnum(u)) {
            c.push_back(ch);
        } else if (!c.empty()) {
            s.insert(c);
            c.clear();
        }
    }
    if (!c.empty()) s.insert(c);
    return s;
}

// Words of the independent reader that our text lacks.
std::vector<std::string> lipsa(const std::string& cale) {
    std::string al_nostru = CitesteOffice(cale);
    const std::set<std::string> ale_noastre = cuvinte(al_nostru);
    std::vector<std::string> r;
    for (const auto& c : cuvinte(fixturi::python("cuvinte.py", "'" + cale + "'"))) {
        if (!ale_noastre.count(c)) r.push_back(c);
    }
    return r;
}

TEST(DocumenteReale, SablonulPythonDocx) {
    const char* cale = "/usr/lib/python3/dist-packages/docx/templates/default.docx";
    if (!fs::exists(cale)) GTEST_SKIP() << "python3-docx is not installed";
    EXPECT_EQ(CitesteOffice(cale), "(document gol)");
    EXPECT_TRUE(lipsa(cale).empty());
}

TEST(DocumenteReale, SabloaneleLibreOffice) {
    const fs::path sabloane = "/usr/lib/libreoffice/share/template/common";
    if (!fs::exists(sabloane)) GTEST_SKIP() << "LibreOffice is not installed";
    fixturi::DosarTemporar d;
    const struct {
        const char* format;
        std::vector<const char*> surse;
    } conversii[] = {
        {"docx",
         {"personal/CV.ott", "personal/Resume1page.ott", "internal/idxexample.odt",
          "officorr/Modern_business_letter_serif.ott", "wizard/fax/bus-classic_f.ott"}},
        {"xlsx",
         {"/usr/lib/libreoffice/program/opencl/cl-test.ods", "/usr/share/distro-info/debian.csv",
          "/usr/share/distro-info/ubuntu.csv"}},
        {"pptx", {"presnt/Beehive.otp", "presnt/Progress.otp"}},
    };
    // Absolute sources stay as they are when joined to the template folder.
    for (const auto& c : conversii) {
        std::string comanda =
            "cd '" + d.cale().string() + "' && soffice --headless -env:UserInstallation=file://" +
            (d.cale() / "profil").string() + " --convert-to " + c.format + " --outdir iesire";
        for (const char* s : c.surse) comanda += " '" + (sabloane / s).string() + "'";
        fixturi::ruleaza(comanda + " >/dev/null 2>&1");
    }
    // No spreadsheet ships here and LibreOffice Calc is not installed: Debian's release tables
    // become a workbook through openpyxl.
    fixturi::python("csv_in_xlsx.py", (d.cale() / "iesire" / "distro.xlsx").string() +
                                          " /usr/share/distro-info/debian.csv"
                                          " /usr/share/distro-info/ubuntu.csv");
    int citite = 0;
    for (const auto& f : fs::directory_iterator(d.cale() / "iesire")) {
        const std::string cale = f.path().string();
        const std::string text = CitesteOffice(cale);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find("nu pot deschide"), std::string::npos) << cale;
        const auto l = lipsa(cale);
        EXPECT_TRUE(l.empty()) << cale << " lacks " << l.size() << " words, first: " << l.front();
        ++citite;
    }
    EXPECT_EQ(citite, 8);
}

}  // namespace
}  // namespace velmora
