/*
 * Tests the Markdown parser with tables of inputs and the blocks or runs expected from each. Other
 * tests check that joined runs give back the text without markers, that taieSpatii trims Unicode
 * white space only, and that megabyte-long lines parse within a time limit. The PrintTo overloads
 * let gtest show blocks and runs in failure messages.
 */
#include "client/scriitoare/markdown.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {

// The NUL between number and text is shown as \0 so that a failing numbered item stays readable.
void PrintTo(const bloc& b, std::ostream* os) {
    *os << "{" << b.tip << " " << b.nivel << " '";
    for (char c : b.text) *os << (c == '\0' ? std::string("\\0") : std::string(1, c));
    *os << "'";
    for (const auto& r : b.randuri) {
        *os << " (";
        for (const auto& c : r) *os << "'" << c << "'";
        *os << ")";
    }
    *os << "}";
}

void PrintTo(const bucata& b, std::ostream* os) {
    *os << "{'" << b.text << "'" << (b.aldin ? " aldin" : "") << (b.cursiv ? " cursiv" : "")
        << (b.cod ? " cod" : "") << "}";
}

namespace {

using namespace std::string_literals;
using Randuri = std::vector<std::vector<std::string>>;

bloc par(std::string t) {
    return {"par", 0, std::move(t), {}};
}
bloc titlu(int n, std::string t) {
    return {"titlu", n, std::move(t), {}};
}
bloc lista(int n, std::string t) {
    return {"lista", n, std::move(t), {}};
}
// Builds the text field the same way the parser does for numbered items.
bloc numerotat(int n, std::string nr, std::string t) {
    return {"numerotat", n, nr + '\0' + t, {}};
}
bloc tabel(Randuri r) {
    return {"tabel", 0, "", std::move(r)};
}

struct cazBlocuri {
    std::string intrare;
    std::vector<bloc> asteptat;
};

TEST(BlocuriMarkdown, Cases) {
    // Notable cases: no-break and ideographic spaces make a blank line; "\t+ d" halves one tab to
    // level 0; a table whose rows are all separators has no rows; bytes that are not valid UTF-8
    // pass through as text.
    const cazBlocuri cazuri[] = {
        {"", {}},
        {" \n\t\n\r\n", {}},
        {"\xC2\xA0\xE3\x80\x80\n", {}},
        {"Titlu\r\nRând doi\r\n\r\n## Secțiune ##", {par("Titlu Rând doi"), titlu(2, "Secțiune")}},
        {"## C#", {titlu(2, "C")}},
        {"####### x", {par("####### x")}},
        {"   ### Indentat", {titlu(3, "Indentat")}},
        {"#Text", {par("#Text")}},
        {"##", {par("##")}},
        {"# a\t#", {titlu(1, "a\t")}},
        {"###### șase", {titlu(6, "șase")}},
        {"- a\n  - b\n    * c\n\t+ d",
         {lista(0, "a"), lista(1, "b"), lista(2, "c"), lista(0, "d")}},
        {"3) Trei", {numerotat(0, "3", "Trei")}},
        {"   12. doisprezece  ", {numerotat(1, "12", "doisprezece  ")}},
        {"- ", {lista(0, "")}},
        {"-", {par("-")}},
        {"*", {par("*")}},
        {"-x", {par("-x")}},
        {"- text cu spațiu la sfârșit \t", {lista(0, "text cu spațiu la sfârșit \t")}},
        {"1.x", {par("1.x")}},
        {"| A | B |\n|---|:---:|\n| 1 |\n| 2 | 3 | 4 |",
         {tabel({{"A", "B"}, {"1"}, {"2", "3", "4"}})}},
        {"|-|-|", {tabel({{"-", "-"}})}},
        {"|---|---|\n| --- |", {tabel({})}},
        {"| a |\n|---|\n| b |\n|:--:|\n| c |", {tabel({{"a"}, {"b"}, {"c"}})}},
        {"|", {tabel({{""}})}},
        {"| a || b", {tabel({{"a", "", "b"}})}},
        {"unu\ndoi\n| x |\ntrei\n- patru",
         {par("unu doi"), tabel({{"x"}}), par("trei"), lista(0, "patru")}},
        {"| x |\n## T", {tabel({{"x"}}), titlu(2, "T")}},
        {"| x |\n\n| y |", {tabel({{"x"}}), tabel({{"y"}})}},
        {"  primul  \n  al doilea\n\nal treilea\n", {par("primul al doilea"), par("al treilea")}},
        {"text\n# T\nmai mult", {par("text"), titlu(1, "T"), par("mai mult")}},
        {"a\rb\n", {par("a\rb")}},
        {"- unu\ncontinuare", {lista(0, "unu"), par("continuare")}},
        {"\xFF\xFE invalid\n- \xC3", {par("\xFF\xFE invalid"), lista(0, "\xC3")}},
        {"# \xFF", {titlu(1, "\xFF")}},
    };
    // All the cases share one test, so SCOPED_TRACE attaches the input to each failure.
    for (const auto& c : cazuri) {
        SCOPED_TRACE(testing::PrintToString(c.intrare));
        EXPECT_EQ(blocuriMarkdown(c.intrare), c.asteptat);
    }
}

struct cazInline {
    std::string intrare;
    std::vector<bucata> asteptat;
};

// Positional initialisers set text, aldin, cursiv and cod in declaration order.
bucata simplu(std::string t) {
    return {std::move(t)};
}
bucata aldin(std::string t) {
    return {std::move(t), true};
}
bucata cursiv(std::string t) {
    return {std::move(t), false, true};
}
bucata cod(std::string t) {
    return {std::move(t), false, false, true};
}

TEST(BucatiInline, Cases) {
    // "snake_case_name" shows underscores read as italic markers inside words. In "**a*b**" the
    // bold at position 0 cannot close, so the italic "*a*" at position 1 is the first match.
    const cazInline cazuri[] = {
        {"", {}},
        {"simplu", {simplu("simplu")}},
        {"Text **aldin** și *cursiv*",
         {simplu("Text "), aldin("aldin"), simplu(" și "), cursiv("cursiv")}},
        {"`cod`", {cod("cod")}},
        {"a `x * y` b", {simplu("a "), cod("x * y"), simplu(" b")}},
        {"snake_case_name", {simplu("snake"), cursiv("case"), simplu("name")}},
        {"2*3*4", {simplu("2"), cursiv("3"), simplu("4")}},
        {"a * b * c", {simplu("a * b * c")}},
        {"**", {simplu("**")}},
        {"``", {simplu("``")}},
        {"***x***", {simplu("*"), aldin("x"), simplu("*")}},
        {"**a*b**", {simplu("*"), cursiv("a"), simplu("b**")}},
        {"__init__", {aldin("init")}},
        {"_x_y", {cursiv("x"), simplu("y")}},
        {"**a** **b**", {aldin("a"), simplu(" "), aldin("b")}},
        {"*a\nb*", {cursiv("a\nb")}},
        {"**Important** azi", {aldin("Important"), simplu(" azi")}},
        {"Vânzări *2024*", {simplu("Vânzări "), cursiv("2024")}},
        {"\xFF*\xFE*", {simplu("\xFF"), cursiv("\xFE")}},
    };
    for (const auto& c : cazuri) {
        SCOPED_TRACE(testing::PrintToString(c.intrare));
        EXPECT_EQ(bucatiInline(c.intrare), c.asteptat);
    }
}

// Each run is non-empty and has at most one style; the unclosed "**neînchis" stays plain with its
// markers.
TEST(BucatiInline, JoinedRunsGiveTheTextWithoutMarkers) {
    std::string text = "a **b** c *d* e `f` g __h__ i _j_ **neînchis";
    std::string alaturat;
    for (const auto& b : bucatiInline(text)) {
        EXPECT_FALSE(b.text.empty());
        EXPECT_LE(b.aldin + b.cursiv + b.cod, 1);
        alaturat += b.text;
    }
    EXPECT_EQ(alaturat, "a b c d e f g h i j **neînchis");
}

TEST(TaieSpatii, RemovesUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(taieSpatii("\xC2\x85\xC2\xA0\xE1\x9A\x80\xE2\x80\x80x y\xE2\x80\x8A\xE2\x80\xA8"
                         "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80\v\f\r\n\t "),
              "x y");
    // A zero-width space is not white space, so it stays at both ends.
    EXPECT_EQ(taieSpatii("\xE2\x80\x8Bx\xE2\x80\x8B"), "\xE2\x80\x8Bx\xE2\x80\x8B");  // ZWSP
    // Lone 0xA0 and a final 0xC2 are not a valid encoding of a no-break space, so they are kept.
    EXPECT_EQ(taieSpatii("\xA0x\xC2"), "\xA0x\xC2");
}

// Long lines stay linear: a regular expression engine that backtracks would take minutes.
TEST(BlocuriMarkdown, VeryLongLinesStayFast) {
    std::string lung(1 << 20, 'a');
    // The text holds a bullet, a heading, a table row, a line of 2^20 '*' and a plain line. The
    // last two lines join into one paragraph of 2^20 + 1 + lung.size() bytes.
    std::string text = "- " + lung + "\n# " + lung + "\n| " + lung + " |\n" +
                       std::string(1 << 20, '*') + "\n" + lung;
    auto inceput = std::chrono::steady_clock::now();
    auto blocuri = blocuriMarkdown(text);
    // No marker pair can close in this string, so the search fails once and the whole string comes
    // back as one plain run.
    auto runuri = bucatiInline(std::string(1 << 20, '*') + "*a" + std::string(1 << 20, '_'));
    auto durata = std::chrono::steady_clock::now() - inceput;
    // ASSERT stops the test before the indexing below if the block count is wrong.
    ASSERT_EQ(blocuri.size(), 4u);
    EXPECT_EQ(blocuri[0].text.size(), lung.size());
    EXPECT_EQ(blocuri[1].text, lung);
    EXPECT_EQ(blocuri[2].randuri[0][0], lung);
    EXPECT_EQ(blocuri[3].text.size(), (1u << 20) + 1 + lung.size());
    EXPECT_FALSE(runuri.empty());
    EXPECT_LT(durata, std::chrono::seconds(5));
}

}  // namespace
}  // namespace velmora
