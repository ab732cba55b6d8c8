/*
 * Turns text into Markdown blocks one line at a time and splits a block's text into bold, italic
 * and code runs. Linii hands out lines and can hold one back, which lets the table loop return the
 * line that ended a table. For each line blocuriMarkdown tries blank, heading, table, bullet and
 * numbered in that order; any other line joins the current paragraph until a break. The RE2
 * patterns are compiled once on first use, and RE2 matches in time linear in the line length.
 */
#include "client/scriitoare/markdown.hpp"

#include <re2/re2.h>

namespace velmora {
namespace {

// Every character the patterns name is ASCII, so matching byte by byte (Latin-1) gives the same
// groups as matching characters, and a byte that is not valid UTF-8 is simply one more
// character instead of a reason for the line not to match.
RE2::Options optiuni() {
    RE2::Options o;
    o.set_encoding(RE2::Options::EncodingLatin1);
    o.set_log_errors(false);
    return o;
}

const RE2& reTitlu() {
    // One to six '#' and then white space; "####### x" fails because the seventh '#' is not white
    // space.
    static const RE2 re("^(#{1,6})\\s+(.*)$", optiuni());
    return re;
}
const RE2& reLista() {
    // Group 1 is the indent, which the caller halves for the nesting level: two spaces give level
    // 1, four give 2, and a single tab gives 0.
    static const RE2 re("^(\\s*)[-*+]\\s+(.*)$", optiuni());
    return re;
}
const RE2& reNumerotat() {
    // Groups are the indent, the digits and the item text; both '.' and ')' end the number.
    static const RE2 re("^(\\s*)(\\d+)[.)]\\s+(.*)$", optiuni());
    return re;
}
const RE2& reSeparator() {
    // Matches rows whose cells are only two or more dashes with optional colons, such as
    // "|---|:---:|". "|-|-|" has single dashes, so it stays a data row.
    static const RE2 re("^\\s*\\|?\\s*:?-{2,}:?\\s*(\\|\\s*:?-{2,}:?\\s*)*\\|?\\s*$", optiuni());
    return re;
}
const RE2& reInline() {
    // At each position alternatives are tried in order, so "**" wins over "*". Italic needs a
    // first character that is neither a space nor the marker, which keeps "a * b * c" plain.
    static const RE2 re("(\\*\\*[^*]+\\*\\*|__[^_]+__|\\*[^*\\s][^*]*\\*|_[^_\\s][^_]*_|`[^`]+`)",
                        optiuni());
    return re;
}

re2::StringPiece bucataRe(std::string_view s) {
    return re2::StringPiece(s.data(), s.size());
}
std::string_view vedere(const re2::StringPiece& s) {
    return std::string_view(s.data(), s.size());
}

// Matches the whole of `text` (the patterns are anchored) and puts its groups in `grupuri`,
// which has room for every group of `re` (at most three).
bool potriveste(std::string_view text, const RE2& re, std::string_view* grupuri) {
    // g[0] holds the whole match; four slots cover the three groups of the largest pattern,
    // reNumerotat.
    re2::StringPiece g[4];
    int n = re.NumberOfCapturingGroups();
    // ANCHOR_BOTH makes the match span all of text, whatever the pattern's own anchors.
    if (!re.Match(bucataRe(text), 0, text.size(), RE2::ANCHOR_BOTH, g, n + 1)) return false;
    for (int i = 0; i < n; ++i) grupuri[i] = vedere(g[i + 1]);
    return true;
}

bool potriveste(std::string_view text, const RE2& re) {
    return re.Match(bucataRe(text), 0, text.size(), RE2::ANCHOR_BOTH, nullptr, 0);
}

bool incepeCu(std::string_view s, char c) {
    return !s.empty() && s.front() == c;
}

std::string alaturat(const std::vector<std::string_view>& randuri) {
    std::string text;
    for (size_t i = 0; i < randuri.size(); ++i) {
        if (i > 0) text += ' ';
        text += randuri[i];
    }
    return text;
}

// Drops the leading '|' (callers pass only rows that start with one) and at most one trailing '|'.
// It then splits on each remaining '|' and trims every cell, so "| a || b" gives "a", "", "b" and
// a lone "|" gives one empty cell.
std::vector<std::string> celule(std::string_view r) {
    r.remove_prefix(1);
    if (!r.empty() && r.back() == '|') r.remove_suffix(1);
    std::vector<std::string> rand;
    for (;;) {
        size_t bara = r.find('|');
        rand.emplace_back(taieSpatii(r.substr(0, bara)));
        if (bara == std::string_view::npos) break;
        r.remove_prefix(bara + 1);
    }
    return rand;
}

class Linii {
  public:
    explicit Linii(std::string_view text) : rest_(text) {}

    // The next line, without its line feed and without the carriage return before it.
    bool urmatoarea(std::string_view& linie) {
        if (gata_) return false;
        size_t lf = rest_.find('\n');
        // The piece after the last line feed is still a line, so text ending in "\n" yields a
        // final empty line, which counts as blank.
        if (lf == std::string_view::npos) {
            linie = rest_;
            gata_ = true;
            return true;
        }
        linie = rest_.substr(0, lf);
        // Only a carriage return right before the line feed goes; one inside a line stays, as in
        // "a\rb".
        if (!linie.empty() && linie.back() == '\r') linie.remove_suffix(1);
        rest_.remove_prefix(lf + 1);
        return true;
    }
    // Puts back the line just read (the one that ended a table).
    void inapoi(std::string_view linie) {
        // Only one line can be held; the table loop puts back at most one before it reads again.
        amanat_ = linie;
        areAmanat_ = true;
    }
    bool citeste(std::string_view& linie) {
        // The held-back line comes first, so the line that ended a table is classified again as a
        // heading, list item or paragraph.
        if (areAmanat_) {
            linie = amanat_;
            areAmanat_ = false;
            return true;
        }
        return urmatoarea(linie);
    }

  private:
    std::string_view rest_;
    bool gata_ = false;
    std::string_view amanat_;
    bool areAmanat_ = false;
};

}  // namespace

std::vector<bloc> blocuriMarkdown(std::string_view text) {
    std::vector<bloc> blocuri;
    std::vector<std::string_view> paragraf;
    auto goleste = [&] {
        if (paragraf.empty()) return;
        // Paragraph lines are already trimmed, and they are joined with single spaces.
        blocuri.push_back({"par", 0, alaturat(paragraf), {}});
        paragraf.clear();
    };

    Linii linii(text);
    std::string_view l;
    while (linii.citeste(l)) {
        // Headings and tables match the trimmed line, but list and numbered items match the raw
        // line, because their indent gives the nesting level.
        std::string_view t = taieSpatii(l);
        std::string_view g[3];
        if (t.empty()) {
            goleste();
        } else if (potriveste(t, reTitlu(), g)) {
            goleste();
            std::string_view titlu = g[1];
            // Trailing spaces and '#' are removed, so "## C#" becomes "C"; a tab stops the
            // stripping, as in "# a\t#", which gives "a\t".
            while (!titlu.empty() && (titlu.back() == ' ' || titlu.back() == '#'))
                titlu.remove_suffix(1);
            blocuri.push_back({"titlu", static_cast<int>(g[0].size()), std::string(titlu), {}});
        } else if (incepeCu(t, '|')) {
            goleste();
            bloc tabel{"tabel", 0, "", {}};
            // Separator rows are dropped. Rows are read until a trimmed line does not start with
            // '|'; that line goes back to Linii, so a blank line between two tables keeps them
            // apart.
            do {
                if (!potriveste(t, reSeparator())) tabel.randuri.push_back(celule(t));
                if (!linii.citeste(l)) break;
                t = taieSpatii(l);
                if (!incepeCu(t, '|')) {
                    linii.inapoi(l);
                    break;
                }
            } while (true);
            blocuri.push_back(std::move(tabel));
        } else if (potriveste(l, reLista(), g)) {
            goleste();
            blocuri.push_back({"lista", static_cast<int>(g[0].size() / 2), std::string(g[1]), {}});
        } else if (potriveste(l, reNumerotat(), g)) {
            goleste();
            // Number and text share the one text field, split by a NUL: "   12. doisprezece  "
            // gives "12", NUL, then "doisprezece  " at level 1, since three spaces halve to 1.
            std::string numar(g[1]);
            numar += '\0';
            numar += g[2];
            blocuri.push_back({"numerotat", static_cast<int>(g[0].size() / 2), numar, {}});
        } else {
            paragraf.push_back(t);
        }
    }
    // Flushes a paragraph still open when the text ends.
    goleste();
    return blocuri;
}

std::vector<bucata> bucatiInline(std::string_view text) {
    std::vector<bucata> bucati;
    // Most texts carry no marker at all; they need no search.
    if (text.find_first_of("*_`") == std::string_view::npos) {
        if (!text.empty()) bucati.push_back({std::string(text)});
        return bucati;
    }
    const RE2& re = reInline();
    size_t p = 0;
    re2::StringPiece m;
    // Each match starts at or after p, and the text between matches becomes plain runs; the loop
    // stops at the end of the text or at the first failed search.
    while (p < text.size() && re.Match(bucataRe(text), p, text.size(), RE2::UNANCHORED, &m, 1)) {
        // The match is a view into text, so its offset comes from pointer difference.
        size_t s = static_cast<size_t>(m.data() - text.data());
        size_t e = s + m.size();
        if (p < s) bucati.push_back({std::string(text.substr(p, s - p))});
        std::string_view potrivit = vedere(m);
        // The first characters choose the style: a doubled marker is bold, a backtick is code and
        // a single marker is italic. The markers are cut from both ends.
        if (potrivit.starts_with("**") || potrivit.starts_with("__")) {
            bucati.push_back({std::string(potrivit.substr(2, potrivit.size() - 4)), true});
        } else if (potrivit.front() == '`') {
            bucati.push_back(
                {std::string(potrivit.substr(1, potrivit.size() - 2)), false, false, true});
        } else {
            bucati.push_back({std::string(potrivit.substr(1, potrivit.size() - 2)), false, true});
        }
        p = e;
    }
    if (p < text.size()) bucati.push_back({std::string(text.substr(p))});
    return bucati;
}

}  // namespace velmora
