"""The benchmark inputs: a 5,000-block Markdown document (headings, paragraphs, lists, tables)
and 200 slides of title and bullets, as the tool's JSON and as Markdown for pandoc."""
import json

GRUPURI = 500  # ten blocks each
SLIDEURI = 200


def paragraf(n):
    return ("Paragraful %d descrie **rezultatele** trimestrului, cu *observații* despre "
            "`indicatori` și costuri. Echipa a urmărit vânzările, stocurile și livrările în "
            "fiecare regiune; diferențele față de plan sunt explicate mai jos, împreună cu "
            "măsurile propuse pentru perioada următoare." % n)


def document():
    linii = []
    for g in range(GRUPURI):
        linii += ["## Secțiunea %d" % (g + 1), "", paragraf(g), "",
                  "- Primul punct cu **accent**", "- Al doilea punct",
                  "  - Detaliu *important*", "  - Alt detaliu",
                  "1. Pasul unu", "2. Pasul doi", "",
                  "| Regiune | Vânzări | Costuri | Marjă |", "|---|---:|---:|---:|"]
        for r in range(4):
            linii.append("| Regiunea %d | %d | %d | %d%% |" % (r + 1, 1000 + 37 * g + r,
                                                             600 + 11 * g + r, 20 + r))
        linii += ["", "Concluzia secțiunii %d, cu `cod` și _cursiv_." % (g + 1), ""]
    return "\n".join(linii) + "\n"


def slideuri():
    s = []
    for i in range(SLIDEURI):
        s.append({"title": "Slide %d: *situația* lunii" % (i + 1),
                  "bullets": ["Venituri în creștere cu **%d%%**" % (i % 40),
                              "Costuri stabile față de luna trecută",
                              "  - Energie și transport",
                              "  - Personal *nou* angajat",
                              "Riscuri: întârzieri la furnizori",
                              "Următorii pași: bugetul pe trimestru"]})
    return s


def prezentare_markdown(s):
    linii = []
    for slide in s:
        linii += ["# " + slide["title"], ""]
        for b in slide["bullets"]:
            nivel = 0
            while b.startswith("  "):
                b, nivel = b[2:], nivel + 1
            linii.append("  " * nivel + "- " + b.lstrip("- "))
        linii.append("")
    return "\n".join(linii)


def scrie(dosar):
    with open(dosar + "/document.md", "w", encoding="utf-8") as f:
        f.write(document())
    s = slideuri()
    with open(dosar + "/prezentare.json", "w", encoding="utf-8") as f:
        json.dump({"path": "prezentare.pptx", "slides": s}, f, ensure_ascii=False)
    with open(dosar + "/prezentare.md", "w", encoding="utf-8") as f:
        f.write(prezentare_markdown(s))
