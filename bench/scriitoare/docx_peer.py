"""python-docx peer: the same Markdown dialect rendered through python-docx's object model
(headings, runs with bold/italic/code, bullet and numbered styles, tables)."""
import re
import sys

import docx
from docx.shared import Pt

INLINE = re.compile(r"(\*\*[^*]+\*\*|__[^_]+__|\*[^*\s][^*]*\*|_[^_\s][^_]*_|`[^`]+`)")
LISTA = re.compile(r"^(\s*)[-*+]\s+(.*)$")
NUMEROTAT = re.compile(r"^(\s*)(\d+)[.)]\s+(.*)$")
TITLU = re.compile(r"^(#{1,6})\s+(.*)$")


def runuri(p, text, aldin=False):
    p_ = 0
    for m in INLINE.finditer(text):
        if m.start() > p_:
            p.add_run(text[p_:m.start()]).bold = aldin or None
        t = m.group(0)
        if t.startswith("**") or t.startswith("__"):
            p.add_run(t[2:-2]).bold = True
        elif t.startswith("`"):
            r = p.add_run(t[1:-1])
            r.font.name = "Consolas"
        else:
            r = p.add_run(t[1:-1])
            r.italic = True
            r.bold = aldin or None
        p_ = m.end()
    if p_ < len(text):
        p.add_run(text[p_:]).bold = aldin or None


def main(intrare, iesire):
    d = docx.Document()
    linii = open(intrare, encoding="utf-8").read().split("\n")
    i, paragraf = 0, []

    def goleste():
        if paragraf:
            runuri(d.add_paragraph(), " ".join(paragraf))
            paragraf.clear()

    while i < len(linii):
        l = linii[i]
        t = l.strip()
        if not t:
            goleste()
        elif TITLU.match(t):
            goleste()
            m = TITLU.match(t)
            runuri(d.add_heading(level=len(m.group(1))), m.group(2).rstrip(" #"))
        elif t.startswith("|"):
            goleste()
            randuri = []
            while i < len(linii) and linii[i].strip().startswith("|"):
                r = linii[i].strip()
                if not re.match(r"^\|?\s*:?-{2,}", r):
                    randuri.append([c.strip() for c in r.strip("|").split("|")])
                i += 1
            n = max(len(r) for r in randuri)
            tabel = d.add_table(rows=len(randuri), cols=n)
            tabel.style = "Table Grid"
            for ri, r in enumerate(randuri):
                for ci, c in enumerate(r):
                    runuri(tabel.cell(ri, ci).paragraphs[0], c, aldin=ri == 0)
            continue
        elif LISTA.match(l):
            goleste()
            m = LISTA.match(l)
            stil = "List Bullet" if len(m.group(1)) < 2 else "List Bullet 2"
            runuri(d.add_paragraph(style=stil), m.group(2))
        elif NUMEROTAT.match(l):
            goleste()
            runuri(d.add_paragraph(style="List Number"), NUMEROTAT.match(l).group(3))
        else:
            paragraf.append(t)
        i += 1
    goleste()
    d.styles["Normal"].font.size = Pt(11)
    d.save(iesire)


main(sys.argv[1], sys.argv[2])
