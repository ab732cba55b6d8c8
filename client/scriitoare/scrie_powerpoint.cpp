/*
 * Builds a .pptx package from the agent's JSON `slides` argument. decodeaza turns each entry into
 * a title and raw bullet lines. partiPrezentare then assembles the fixed parts (content types,
 * relationships, presentation, theme, one master, two layouts, document properties) plus a slide
 * part and its relationships per slide. scrieZip writes them in that order. The first slide uses
 * the title layout and unbulleted subtitle paragraphs, and later slides use the title-and-content
 * layout. ScriePowerPoint checks arguments, extension and slide count before anything is built.
 */
#include "client/scriitoare/scrie_powerpoint.hpp"

#include <fmt/format.h>
#include <strings.h>

#include <boost/json.hpp>
#include <vector>

#include "client/baza/extinde.hpp"
#include "client/scriitoare/cale_document.hpp"
#include "client/scriitoare/esc.hpp"
#include "client/scriitoare/markdown.hpp"
#include "client/scriitoare/proprietati.hpp"
#include "client/scriitoare/scrie_zip.hpp"
#include "comun/json_brut.hpp"

namespace velmora {
namespace {

// Bullet lines are kept raw; nivelSiText derives level and text only when the slide XML is built.
struct slide {
    std::string titlu;
    std::vector<std::string> buline;
};

// Every XML part begins with this declaration.
constexpr std::string_view kDeclaratie =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Starts with a space so it can follow an element name directly; it is used by each PresentationML
// root.
constexpr std::string_view kSpatii =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
// Group-shape header that opens every spTree (master, layouts, slides) before its shapes.
constexpr std::string_view kAntetGrup =
    "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>"
    "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt "
    "cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr>";
// Repeated three times each in the theme's fill, line and background lists.
constexpr std::string_view kUmplere = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
// Used when a slide has no bullets, so its content shape still holds one paragraph.
constexpr std::string_view kParagrafGol = "<a:p><a:endParaRPr lang=\"ro-RO\" dirty=\"0\"/></a:p>";
// Relationship-type prefix; R() appends the short type name.
constexpr std::string_view kR =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Closes spTree and cSld and adds a color map override; shared by both layouts and every slide.
constexpr std::string_view kSfarsitDiapozitiv =
    "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>";

// `tinta` is relative to the folder of the part that owns the relationship file.
struct relatie {
    std::string id, tip, tinta;
};

// Values go into attributes unescaped; every caller passes fixed ids, type URIs and generated
// paths.
std::string relatii(const std::vector<relatie>& lista) {
    std::string s(kDeclaratie);
    s += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const auto& r : lista)
        s +=
            "<Relationship Id=\"" + r.id + "\" Type=\"" + r.tip + "\" Target=\"" + r.tinta + "\"/>";
    s += "</Relationships>";
    return s;
}

// R("slide") gives kR followed by "slide".
std::string R(std::string_view tip) {
    return std::string(kR) + std::string(tip);
}

// Each part needs a content type. .rels and .xml files are covered by the two Default entries. The
// ten fixed parts get Override entries, and `slideuri` adds the prebuilt per-slide overrides.
std::string tipuri(const std::string& slideuri) {
    static constexpr std::pair<std::string_view, std::string_view> kParti[] = {
        {"/ppt/presentation.xml",
         "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"},
        {"/ppt/slideMasters/slideMaster1.xml",
         "application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml"},
        {"/ppt/slideLayouts/slideLayout1.xml",
         "application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml"},
        {"/ppt/slideLayouts/slideLayout2.xml",
         "application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml"},
        {"/ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml"},
        {"/ppt/presProps.xml",
         "application/vnd.openxmlformats-officedocument.presentationml.presProps+xml"},
        {"/ppt/viewProps.xml",
         "application/vnd.openxmlformats-officedocument.presentationml.viewProps+xml"},
        {"/ppt/tableStyles.xml",
         "application/vnd.openxmlformats-officedocument.presentationml.tableStyles+xml"},
        {"/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml"},
        {"/docProps/app.xml",
         "application/vnd.openxmlformats-officedocument.extended-properties+xml"},
    };
    std::string s(kDeclaratie);
    s += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    for (const auto& [nume, tip] : kParti)
        s += fmt::format("<Override PartName=\"{}\" ContentType=\"{}\"/>", nume, tip);
    s += slideuri;
    s += "</Types>";
    return s;
}

// The master is referenced as rId1, which must match the first entry of relatiiPrezentare. `iduri`
// holds the sldId elements in slide order.
std::string prezentare(const std::string& iduri) {
    std::string s(kDeclaratie);
    s += "<p:presentation";
    s += kSpatii;
    s += " saveSubsetFonts=\"1\"><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" "
         "r:id=\"rId1\"/></p:sldMasterIdLst><p:sldIdLst>";
    s += iduri;
    s += "</p:sldIdLst><p:sldSz cx=\"12192000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" "
         "cy=\"9144000\"/><p:defaultTextStyle><a:defPPr><a:defRPr "
         "lang=\"ro-RO\"/></a:defPPr></p:defaultTextStyle></p:presentation>";
    return s;
}

std::string proprietatiPrezentare() {
    return std::string(kDeclaratie) + "<p:presentationPr" + std::string(kSpatii) + "/>";
}

std::string vedere() {
    return std::string(kDeclaratie) + "<p:viewPr" + std::string(kSpatii) +
           "><p:normalViewPr><p:restoredLeft sz=\"15620\"/><p:restoredTop "
           "sz=\"94660\"/></p:normalViewPr><p:gridSpacing cx=\"76200\" cy=\"76200\"/></p:viewPr>";
}

// A fixed default table-style id with an empty style list.
std::string stiluriTabel() {
    return std::string(kDeclaratie) +
           "<a:tblStyleLst xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "def=\"{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}\"/>";
}

// Fixed theme: color scheme, major and minor fonts, and a format scheme with three entries in each
// list.
std::string tema() {
    std::string s(kDeclaratie);
    s += "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
         "name=\"Velmora\"><a:themeElements>"
         "<a:clrScheme name=\"Velmora\"><a:dk1><a:sysClr val=\"windowText\" "
         "lastClr=\"000000\"/></a:dk1><a:lt1><a:sysClr val=\"window\" "
         "lastClr=\"FFFFFF\"/></a:lt1>"
         "<a:dk2><a:srgbClr val=\"1B1A17\"/></a:dk2><a:lt2><a:srgbClr val=\"F7F4EE\"/></a:lt2>"
         "<a:accent1><a:srgbClr val=\"2E5B4E\"/></a:accent1><a:accent2><a:srgbClr "
         "val=\"8A5A1B\"/></a:accent2><a:accent3><a:srgbClr val=\"4472C4\"/></a:accent3>"
         "<a:accent4><a:srgbClr val=\"A5A5A5\"/></a:accent4><a:accent5><a:srgbClr "
         "val=\"5B9BD5\"/></a:accent5><a:accent6><a:srgbClr val=\"70AD47\"/></a:accent6>"
         "<a:hlink><a:srgbClr val=\"0563C1\"/></a:hlink><a:folHlink><a:srgbClr "
         "val=\"954F72\"/></a:folHlink></a:clrScheme>"
         "<a:fontScheme name=\"Velmora\"><a:majorFont><a:latin typeface=\"Calibri Light\"/><a:ea "
         "typeface=\"\"/><a:cs typeface=\"\"/></a:majorFont><a:minorFont>"
         "<a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs "
         "typeface=\"\"/></a:minorFont></a:fontScheme>"
         "<a:fmtScheme name=\"Velmora\"><a:fillStyleLst>";
    for (int i = 0; i < 3; ++i) s += kUmplere;
    s += "</a:fillStyleLst><a:lnStyleLst>";
    for (const char* latime : {"6350", "12700", "19050"}) {
        s += "<a:ln w=\"";
        s += latime;
        s += "\">";
        s += kUmplere;
        s += "</a:ln>";
    }
    s += "</a:lnStyleLst><a:effectStyleLst><a:effectStyle><a:effectLst/></"
         "a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/"
         "></a:effectStyle></a:effectStyleLst><a:bgFillStyleLst>";
    for (int i = 0; i < 3; ++i) s += kUmplere;
    s += "</a:bgFillStyleLst></a:fmtScheme></a:themeElements><a:objectDefaults/"
         "><a:extraClrSchemeLst/></a:theme>";
    return s;
}

// The master's title and body placeholders carry explicit frames. Its layout ids point at rId1 and
// rId2, which the master's relationships map to layout1 and layout2. Body text styles are defined
// for levels 1 to 3.
std::string masca() {
    std::string s(kDeclaratie);
    s += "<p:sldMaster";
    s += kSpatii;
    s += "><p:cSld><p:bg><p:bgRef idx=\"1001\"><a:schemeClr "
         "val=\"bg1\"/></p:bgRef></p:bg><p:spTree>";
    s += kAntetGrup;
    s += formaPpt(2, "Titlu", "<p:ph type=\"title\"/>", 838200, 365125, 10515600, 1325563,
                  "<a:p><a:r><a:rPr lang=\"ro-RO\"/><a:t>Titlu</a:t></a:r></a:p>");
    s += formaPpt(3, "Text", "<p:ph type=\"body\" idx=\"1\"/>", 838200, 1825625, 10515600, 4351338,
                  "<a:p><a:pPr lvl=\"0\"/><a:r><a:rPr lang=\"ro-RO\"/><a:t>Text</a:t></a:r></a:p>");
    s +=
        "</p:spTree></p:cSld>"
        "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
        "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" "
        "accent6=\"accent6\" hlink=\"hlink\" folHlink=\"folHlink\"/>"
        "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/><p:sldLayoutId "
        "id=\"2147483650\" r:id=\"rId2\"/></p:sldLayoutIdLst>"
        "<p:txStyles><p:titleStyle>"
        "<a:lvl1pPr algn=\"l\" defTabSz=\"914400\" rtl=\"0\" eaLnBrk=\"1\" latinLnBrk=\"0\" "
        "hangingPunct=\"1\"><a:lnSpc><a:spcPct val=\"90000\"/></a:lnSpc><a:spcBef><a:spcPct "
        "val=\"0\"/></a:spcBef><a:buNone/>"
        "<a:defRPr sz=\"4000\" kern=\"1200\"><a:solidFill><a:schemeClr "
        "val=\"tx2\"/></a:solidFill><a:latin typeface=\"+mj-lt\"/><a:ea typeface=\"+mj-ea\"/><a:cs "
        "typeface=\"+mj-cs\"/></a:defRPr></a:lvl1pPr></p:titleStyle><p:bodyStyle>";
    // Left margin and font size for body levels 1 to 3. The loop's `n` is 1-based, so level 2
    // reads row 1: margin 685800, size 2000.
    static constexpr int kNiveluri[3][2] = {{228600, 2400}, {685800, 2000}, {1143000, 1800}};
    for (int n = 1; n <= 3; ++n)
        fmt::format_to(
            std::back_inserter(s),
            "<a:lvl{0}pPr marL=\"{1}\" indent=\"-228600\" algn=\"l\" defTabSz=\"914400\" rtl=\"0\" "
            "eaLnBrk=\"1\" latinLnBrk=\"0\" hangingPunct=\"1\"><a:lnSpc><a:spcPct "
            "val=\"90000\"/></a:lnSpc><a:spcBef><a:spcPts val=\"1000\"/></a:spcBef><a:buFont "
            "typeface=\"Arial\"/><a:buChar char=\"\xE2\x80\xA2\"/><a:defRPr sz=\"{2}\" "
            "kern=\"1200\"><a:solidFill><a:schemeClr val=\"tx1\"/></a:solidFill><a:latin "
            "typeface=\"+mn-lt\"/><a:ea typeface=\"+mn-ea\"/><a:cs "
            "typeface=\"+mn-cs\"/></a:defRPr></a:lvl{0}pPr>",
            n, kNiveluri[n - 1][0], kNiveluri[n - 1][1]);
    s += "</p:bodyStyle><p:otherStyle><a:defPPr><a:defRPr "
         "lang=\"ro-RO\"/></a:defPPr></p:otherStyle></p:txStyles></p:sldMaster>";
    return s;
}

// Title layout used only by the first slide; its centered title and subtitle have explicit frames.
std::string asezare1() {
    std::string s(kDeclaratie);
    s += "<p:sldLayout";
    s += kSpatii;
    s += " type=\"title\" preserve=\"1\"><p:cSld name=\"Diapozitiv titlu\"><p:spTree>";
    s += kAntetGrup;
    s += "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Titlu\"/><p:cNvSpPr><a:spLocks "
         "noGrp=\"1\"/></p:cNvSpPr><p:nvPr><p:ph type=\"ctrTitle\"/></p:nvPr></p:nvSpPr>"
         "<p:spPr><a:xfrm><a:off x=\"1524000\" y=\"1422363\"/><a:ext cx=\"9144000\" "
         "cy=\"2087600\"/></a:xfrm></p:spPr>"
         "<p:txBody><a:bodyPr anchor=\"b\"/><a:lstStyle>"
         "<a:lvl1pPr algn=\"ctr\"><a:defRPr sz=\"5400\"/></a:lvl1pPr></a:lstStyle><a:p><a:r><a:rPr "
         "lang=\"ro-RO\"/><a:t>Titlu</a:t></a:r></a:p></p:txBody></p:sp>"
         "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"Subtitlu\"/><p:cNvSpPr><a:spLocks "
         "noGrp=\"1\"/></p:cNvSpPr><p:nvPr><p:ph type=\"subTitle\" "
         "idx=\"1\"/></p:nvPr></p:nvSpPr>"
         "<p:spPr><a:xfrm><a:off x=\"1524000\" y=\"3602038\"/><a:ext cx=\"9144000\" "
         "cy=\"1655762\"/></a:xfrm></p:spPr>"
         "<p:txBody><a:bodyPr/><a:lstStyle>"
         "<a:lvl1pPr marL=\"0\" indent=\"0\" algn=\"ctr\"><a:buNone/><a:defRPr "
         "sz=\"2400\"/></a:lvl1pPr></a:lstStyle><a:p><a:r><a:rPr "
         "lang=\"ro-RO\"/><a:t>Subtitlu</a:t></a:r></a:p></p:txBody></p:sp>";
    s += kSfarsitDiapozitiv;
    s += "</p:sldLayout>";
    return s;
}

// Zero sizes make formaPpt omit the frame, so both placeholders take their position from the
// master.
std::string asezare2() {
    std::string s(kDeclaratie);
    s += "<p:sldLayout";
    s += kSpatii;
    s += " type=\"obj\" preserve=\"1\"><p:cSld name=\"Titlu și conținut\"><p:spTree>";
    s += kAntetGrup;
    s += formaPpt(2, "Titlu", "<p:ph type=\"title\"/>", 0, 0, 0, 0,
                  "<a:p><a:r><a:rPr lang=\"ro-RO\"/><a:t>Titlu</a:t></a:r></a:p>");
    s += formaPpt(3, "Conținut", "<p:ph idx=\"1\"/>", 0, 0, 0, 0,
                  "<a:p><a:r><a:rPr lang=\"ro-RO\"/><a:t>Text</a:t></a:r></a:p>");
    s += kSfarsitDiapozitiv;
    s += "</p:sldLayout>";
    return s;
}

// Level and text of one bullet line: each leading pair of spaces, tab, or pair followed by a
// tab is one level; list markers the agent typed are dropped.
std::pair<int, std::string_view> nivelSiText(std::string_view linie) {
    // In one pass a pair of spaces is removed and then a tab, so "  \t" is one level while "\t\t"
    // is two. "   x" gives level 1, and its third space is trimmed.
    int nivel = 0;
    while (linie.starts_with("  ") || linie.starts_with("\t")) {
        if (linie.starts_with("  ")) linie.remove_prefix(2);
        if (linie.starts_with("\t")) linie.remove_prefix(1);
        ++nivel;
    }
    std::string_view text = taieSpatii(linie);
    // Only markers that touch are stripped. For "**x" both go, giving "x". For "- * x" the first
    // marker is removed and the space stops the loop, leaving "* x" after trimming.
    for (;;) {
        if (text.starts_with("-") || text.starts_with("*"))
            text.remove_prefix(1);
        else if (text.starts_with("\xE2\x80\xA2"))
            text.remove_prefix(3);
        else
            break;
    }
    return {nivel, taieSpatii(text)};
}

// The title paragraph never has a bullet. On the first slide, bullets become unbulleted subtitle
// paragraphs, because `primul` is passed as `faraBulina`. Shapes get zero size, so slides inherit
// their frames.
std::string diapozitiv(const slide& s, bool primul) {
    std::string titlu = paragrafPpt(s.titlu, 0, true);
    std::string corp;
    for (const std::string& linie : s.buline) {
        auto [nivel, text] = nivelSiText(linie);
        corp += paragrafPpt(text, nivel, primul);
    }
    // An empty bullet list gives one empty paragraph in place of an empty text body.
    if (s.buline.empty()) corp = kParagrafGol;

    std::string x(kDeclaratie);
    x += "<p:sld";
    x += kSpatii;
    x += "><p:cSld><p:spTree>";
    x += kAntetGrup;
    if (primul) {
        x += formaPpt(2, "Titlu 1", "<p:ph type=\"ctrTitle\"/>", 0, 0, 0, 0, titlu);
        x += formaPpt(3, "Subtitlu 2", "<p:ph type=\"subTitle\" idx=\"1\"/>", 0, 0, 0, 0, corp);
    } else {
        x += formaPpt(2, "Titlu 1", "<p:ph type=\"title\"/>", 0, 0, 0, 0, titlu);
        x += formaPpt(3, "Conținut 2", "<p:ph idx=\"1\"/>", 0, 0, 0, 0, corp);
    }
    x += kSfarsitDiapozitiv;
    x += "</p:sld>";
    // Every slide's XML stays in memory until the zip is written, so spare capacity is released.
    x.shrink_to_fit();
    return x;
}

// JSON keys are matched as everywhere in the protocol: exactly first, else the last key that
// differs only in letter case.
const boost::json::value* cheie(const boost::json::object& o, std::string_view nume) {
    // The loop keeps overwriting `gasit`, so among keys that differ only in case the last one
    // wins. The size check comes first, so strncasecmp compares equal lengths.
    if (auto it = o.find(nume); it != o.end()) return &it->value();
    const boost::json::value* gasit = nullptr;
    for (const auto& m : o)
        if (m.key().size() == nume.size() &&
            ::strncasecmp(m.key().data(), nume.data(), nume.size()) == 0)
            gasit = &m.value();
    return gasit;
}

// Produces a message such as "JSON: cheia slides[2].bullets nu este o listă de texte".
Eroare tipGresit(const std::string& unde, std::string_view ce) {
    return Eroare::cu("JSON: cheia " + unde + " nu este " + std::string(ce));
}

// A missing or null `slides` yields an empty list without error, and ScriePowerPoint then reports
// that no slides were given. Elements that are null become blank slides. Null titles and bullets
// are skipped, and null bullet lines become empty lines. The first wrong type stops decoding with
// its path.
Sau<std::vector<slide>> decodeaza(std::string_view argumente) {
    Sau<std::vector<slide>> r;
    // The top-level object is read first; a failure there passes its error through unchanged.
    Sau<ObiectBrut> obiect = ObiectBrut::Citeste(argumente);
    if (!obiect) {
        r.eroare = obiect.eroare;
        return r;
    }
    std::optional<std::string_view> brut = obiect.valoare.brut("slides");
    if (!brut) return r;
    boost::system::error_code ec;
    // `brut` is the raw text of the `slides` value, so it is parsed on its own here.
    boost::json::value v = boost::json::parse(*brut, ec);
    if (ec) {
        r.eroare = Eroare::cu("JSON nevalid");
        return r;
    }
    if (v.is_null()) return r;
    if (!v.is_array()) {
        r.eroare = tipGresit("slides", "o listă");
        return r;
    }
    for (size_t i = 0; i < v.as_array().size(); ++i) {
        const boost::json::value& e = v.as_array()[i];
        const std::string unde = fmt::format("slides[{}]", i);
        slide s;
        if (!e.is_null() && !e.is_object()) {
            r.eroare = tipGresit(unde, "un obiect");
            return r;
        }
        if (e.is_object()) {
            if (const auto* t = cheie(e.as_object(), "title"); t && !t->is_null()) {
                if (!t->is_string()) {
                    r.eroare = tipGresit(unde + ".title", "text");
                    return r;
                }
                s.titlu = t->as_string();
            }
            if (const auto* b = cheie(e.as_object(), "bullets"); b && !b->is_null()) {
                if (!b->is_array()) {
                    r.eroare = tipGresit(unde + ".bullets", "o listă de texte");
                    return r;
                }
                for (const auto& linie : b->as_array()) {
                    if (!linie.is_null() && !linie.is_string()) {
                        r.eroare = tipGresit(unde + ".bullets", "o listă de texte");
                        return r;
                    }
                    s.buline.emplace_back(linie.is_string() ? linie.as_string() : "");
                }
            }
        }
        r.valoare.push_back(std::move(s));
    }
    return r;
}

}  // namespace

// Only a positive width writes an xfrm frame; zero sizes leave the shape to inherit its position.
// The name, placeholder and paragraphs are inserted unescaped, so callers pass fixed names and
// prebuilt XML.
std::string formaPpt(int id, std::string_view numeForma, std::string_view substituent, long x,
                     long y, long cx, long cy, std::string_view paragrafe) {
    std::string cadru;
    if (cx > 0)
        cadru =
            fmt::format("<a:xfrm><a:off x=\"{}\" y=\"{}\"/><a:ext cx=\"{}\" cy=\"{}\"/></a:xfrm>",
                        x, y, cx, cy);
    return fmt::format(
        "<p:sp><p:nvSpPr><p:cNvPr id=\"{}\" name=\"{}\"/><p:cNvSpPr><a:spLocks "
        "noGrp=\"1\"/></p:cNvSpPr><p:nvPr>{}</p:nvPr></p:nvSpPr><p:spPr>{}</p:spPr><p:txBody><a:"
        "bodyPr/><a:lstStyle/>{}</p:txBody></p:sp>",
        id, numeForma, substituent, cadru, paragrafe);
}

// A level-0 bulleted paragraph gets no pPr and inherits the first body level. For example, level 2
// with a bullet gives `<a:pPr lvl="2"/>`. Unbulleted paragraphs zero the margin and indent and add
// buNone.
std::string paragrafPpt(std::string_view text, int nivel, bool faraBulina) {
    std::string p = "<a:p>";
    if (nivel != 0 || faraBulina) {
        p += "<a:pPr";
        if (nivel > 0) fmt::format_to(std::back_inserter(p), " lvl=\"{}\"", nivel);
        p += faraBulina ? " marL=\"0\" indent=\"0\"><a:buNone/></a:pPr>" : "/>";
    }
    // bucatiInline splits inline formatting into runs with bold and italic flags. Only the run
    // text is escaped.
    for (const bucata& b : bucatiInline(text)) {
        p += "<a:r><a:rPr lang=\"ro-RO\" dirty=\"0\"";
        if (b.aldin) p += " b=\"1\"";
        if (b.cursiv) p += " i=\"1\"";
        p += "/><a:t>";
        adaugaEsc(p, b.text);
        p += "</a:t></a:r>";
    }
    p += "</a:p>";
    return p;
}

namespace {

// Every part of the package, in archive order. The lists gathered per slide (content types,
// relationships, ids) are gone once it returns, before compression needs its own memory.
std::vector<parteZip> partiPrezentare(const std::vector<slide>& s) {
    // Core and app properties take the first slide's title, so `s` must not be empty;
    // ScriePowerPoint checks this before calling.
    auto [core, app] = proprietati(s[0].titlu, "Microsoft Office PowerPoint");
    std::string tipuriSlide, iduri;
    std::vector<relatie> relatiiPrezentare = {
        {"rId1", R("slideMaster"), "slideMasters/slideMaster1.xml"},
        {"rId2", R("theme"), "theme/theme1.xml"},
        {"rId3", R("presProps"), "presProps.xml"},
        {"rId4", R("viewProps"), "viewProps.xml"},
        {"rId5", R("tableStyles"), "tableStyles.xml"},
    };
    // Slide j becomes slide{j+1}.xml, relationship rId{j+10} and slide id 256+j. The third slide
    // (j=2) gets slide3.xml, rId12 and id 258, and rId10 upward stays clear of rId1 to rId5.
    for (size_t j = 0; j < s.size(); ++j) {
        fmt::format_to(std::back_inserter(tipuriSlide),
                       "<Override PartName=\"/ppt/slides/slide{}.xml\" "
                       "ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.presentationml.slide+xml\"/>",
                       j + 1);
        relatiiPrezentare.push_back(
            {fmt::format("rId{}", j + 10), R("slide"), fmt::format("slides/slide{}.xml", j + 1)});
        fmt::format_to(std::back_inserter(iduri), "<p:sldId id=\"{}\" r:id=\"rId{}\"/>", 256 + j,
                       j + 10);
    }

    const std::string laMasca = "../slideMasters/slideMaster1.xml";
    std::vector<parteZip> parti;
    // The 16 fixed parts pushed below, plus a slide and its relationships per slide.
    parti.reserve(16 + 2 * s.size());
    // The content-types part is pushed first, so it opens the archive.
    parti.push_back({"[Content_Types].xml", tipuri(tipuriSlide)});
    parti.push_back(
        {"_rels/.rels", relatii({{"rId1", R("officeDocument"), "ppt/presentation.xml"},
                                 {"rId2",
                                  "http://schemas.openxmlformats.org/package/2006/"
                                  "relationships/metadata/core-properties",
                                  "docProps/core.xml"},
                                 {"rId3", R("extended-properties"), "docProps/app.xml"}})});
    parti.push_back({"ppt/presentation.xml", prezentare(iduri)});
    parti.push_back({"ppt/_rels/presentation.xml.rels", relatii(relatiiPrezentare)});
    parti.push_back({"ppt/presProps.xml", proprietatiPrezentare()});
    parti.push_back({"ppt/viewProps.xml", vedere()});
    parti.push_back({"ppt/tableStyles.xml", stiluriTabel()});
    parti.push_back({"ppt/theme/theme1.xml", tema()});
    parti.push_back({"ppt/slideMasters/slideMaster1.xml", masca()});
    parti.push_back({"ppt/slideMasters/_rels/slideMaster1.xml.rels",
                     relatii({{"rId1", R("slideLayout"), "../slideLayouts/slideLayout1.xml"},
                              {"rId2", R("slideLayout"), "../slideLayouts/slideLayout2.xml"},
                              {"rId3", R("theme"), "../theme/theme1.xml"}})});
    parti.push_back({"ppt/slideLayouts/slideLayout1.xml", asezare1()});
    parti.push_back({"ppt/slideLayouts/_rels/slideLayout1.xml.rels",
                     relatii({{"rId1", R("slideMaster"), laMasca}})});
    parti.push_back({"ppt/slideLayouts/slideLayout2.xml", asezare2()});
    parti.push_back({"ppt/slideLayouts/_rels/slideLayout2.xml.rels",
                     relatii({{"rId1", R("slideMaster"), laMasca}})});
    parti.push_back({"docProps/core.xml", std::move(core)});
    parti.push_back({"docProps/app.xml", std::move(app)});
    // Each slide is followed by its relationships. Only the first slide links layout1, matching
    // its ctrTitle and subTitle placeholders.
    for (size_t j = 0; j < s.size(); ++j) {
        const bool primul = j == 0;
        parti.push_back({fmt::format("ppt/slides/slide{}.xml", j + 1), diapozitiv(s[j], primul)});
        parti.push_back({fmt::format("ppt/slides/_rels/slide{}.xml.rels", j + 1),
                         relatii({{"rId1", R("slideLayout"),
                                   primul ? "../slideLayouts/slideLayout1.xml"
                                          : "../slideLayouts/slideLayout2.xml"}})});
    }
    return parti;
}

}  // namespace

// Argument errors are reported before the path is expanded or checked. The extension check comes
// before the empty-list check.
std::string ScriePowerPoint(const std::string& caleData, std::string_view argumente) {
    Sau<std::vector<slide>> slideuri = decodeaza(argumente);
    if (!slideuri) return "eroare: argumente greșite: " + slideuri.eroare.text();
    const std::string cale = extinde(caleData);
    if (!areExtensia(cale, ".pptx")) return "eroare: write_powerpoint scrie doar fișiere .pptx";
    if (slideuri.valoare.empty()) return "eroare: nu mi-ai dat niciun slide";

    const std::vector<parteZip> parti = partiPrezentare(slideuri.valoare);
    const size_t numar = slideuri.valoare.size();
    // The slides live on in their parts; their decoded text can go before compression starts.
    slideuri.valoare = {};
    // A set Eroare means the write failed; its text follows "eroare: ".
    if (Eroare e = scrieZip(cale, parti)) return "eroare: " + e.text();
    return fmt::format("am scris prezentarea PowerPoint {} ({} slide-uri)", cale, numar);
}

}  // namespace velmora
