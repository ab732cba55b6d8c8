/*
 * Checks esc against fixed input and output pairs. It then passes every byte value through esc and
 * parses the result with pugixml to confirm that it stands as element content.
 */
#include "client/scriitoare/esc.hpp"

#include <gtest/gtest.h>

#include <pugixml.hpp>

namespace velmora {
namespace {

using namespace std::string_literals;

// The UTF-8 bytes of the replacement character that esc writes.
constexpr const char* kR = "\xEF\xBF\xBD";

TEST(Esc, Cases) {
    struct caz {
        std::string intrare, asteptat;
    };
    // Each byte of a bad sequence gets its own replacement because esc moves one byte forward
    // after a failure. The encoded surrogate gives three replacements and the cut-short pair gives
    // two.
    const caz cazuri[] = {
        {"", ""},
        {"simplu ăîâșț €𝄞", "simplu ăîâșț €𝄞"},
        {"a\"b'c&d<e>f", "a&#34;b&#39;c&amp;d&lt;e&gt;f"},
        {"\t\n\r", "&#x9;&#xA;&#xD;"},
        {"a\0b"s, "a"s + kR + "b"},
        {"\x01\x08\x0B\x0C\x1F", std::string(kR) + kR + kR + kR + kR},
        {"\x7F\xC2\x80\xC2\x9F", "\x7F\xC2\x80\xC2\x9F"},  // DEL and C1 are XML characters
        {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", std::string(kR) + kR + kR},
        {"\xED\xA0\x80", std::string(kR) + kR + kR},  // an encoded surrogate
        {"\xC0\xAF", std::string(kR) + kR},           // overlong "/"
        {"x\xFFy", "x"s + kR + "y"},
        {"\xE2\x82", std::string(kR) + kR},                    // cut short
        {"\xF4\x90\x80\x80", std::string(kR) + kR + kR + kR},  // above U+10FFFF
        {"\xF4\x8F\xBF\xBF\xEE\x80\x80", "\xF4\x8F\xBF\xBF\xEE\x80\x80"},
    };
    for (const auto& c : cazuri) {
        SCOPED_TRACE(testing::PrintToString(c.intrare));
        EXPECT_EQ(esc(c.intrare), c.asteptat);
    }
}

// Whatever goes in, the result stands as element content and reads back as the input with
// only the unusable characters replaced.
TEST(Esc, EveryByteGivesWellFormedXml) {
    std::string toate;
    for (int i = 0; i < 256; ++i) toate += static_cast<char>(i);
    toate += "\xE2\x80\xA2\xF0\x9F\x98\x80";
    // The escaped bytes are wrapped in one element, so a single stray '<' or '&' would make
    // parsing fail.
    std::string xml = "<t>" + esc(toate) + "</t>";
    pugi::xml_document d;
    ASSERT_TRUE(d.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata));
    std::string inapoi = d.child("t").text().get();
    // Bytes 0, 1 and 2 each became U+FFFD, three bytes apiece, so the first nine bytes read back
    // are three replacement characters.
    EXPECT_EQ(inapoi.substr(0, 9), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    // Tab and line feed were written as character references and come back as the characters
    // themselves.
    EXPECT_NE(inapoi.find("\t\n"), std::string::npos);
    // Printable ASCII, including the five markup characters, reads back unchanged and in order.
    EXPECT_NE(inapoi.find(" !\"#$%&'()*+,-./0123456789:;<=>?@A"), std::string::npos);
    EXPECT_NE(inapoi.find("\xE2\x80\xA2\xF0\x9F\x98\x80"), std::string::npos);
}

}  // namespace
}  // namespace velmora
