/*
 * Calls proprietati once, checks core.xml as text, by regular expression and by parsing, and
 * compares app.xml byte for byte.
 */
#include "client/scriitoare/proprietati.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <ctime>
#include <pugixml.hpp>

namespace velmora {
namespace {

constexpr std::string_view kDeclaratie =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

TEST(Proprietati, CoreCarriesTheEscapedTitleAndOneUtcMoment) {
    // The stamped moment must fall between these two readings, both in whole seconds.
    std::time_t inainte = std::time(nullptr);
    auto [core, app] = proprietati("A & \"B\"\t<C>\n", "Microsoft Office Word");
    std::time_t dupa = std::time(nullptr);

    ASSERT_TRUE(core.starts_with(kDeclaratie));
    // The only line feed is the one after the declaration, so the title's line feed must have
    // become a reference.
    EXPECT_EQ(core.find('\n'), kDeclaratie.size() - 1) << "one line break only";
    EXPECT_NE(core.find("<dc:title>A &amp; &#34;B&#34;&#x9;&lt;C&gt;&#xA;</dc:title>"
                        "<dc:creator>Tavo</dc:creator>"),
              std::string::npos);

    std::string creat, modificat;
    // The "$" ties the timestamps to the end of the part, and the two groups capture created and
    // modified separately.
    ASSERT_TRUE(RE2::PartialMatch(
        core,
        "<dcterms:created xsi:type=\"dcterms:W3CDTF\">(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ)"
        "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">([^<]*)"
        "</dcterms:modified></cp:coreProperties>$",
        &creat, &modificat))
        << core;
    EXPECT_EQ(creat, modificat);
    std::tm tm{};
    // strptime and timegm read the moment back as UTC seconds, which are then compared with the
    // two time() readings.
    ASSERT_NE(::strptime(creat.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm), nullptr);
    std::time_t t = ::timegm(&tm);
    EXPECT_GE(t, inainte);
    EXPECT_LE(t, dupa);

    pugi::xml_document d;
    // parse_ws_pcdata is passed so that the tab and line feed in the title can be checked after
    // the escapes are decoded.
    ASSERT_TRUE(d.load_string(core.c_str(), pugi::parse_default | pugi::parse_ws_pcdata));
    EXPECT_STREQ(d.child("cp:coreProperties").child("dc:title").text().get(), "A & \"B\"\t<C>\n");

    EXPECT_EQ(app, std::string(kDeclaratie) +
                       "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                       "extended-properties\"><Application>Microsoft Office Word</Application>"
                       "</Properties>");
}

}  // namespace
}  // namespace velmora
