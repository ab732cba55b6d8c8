"""Reads a Word document with python-docx and prints, line by line, what the Word writer's tests
check: core properties, then every paragraph and table of the body in order."""
import sys

import docx
from docx.table import Table
from docx.text.paragraph import Paragraph


def run(r):
    semne = ""
    if r.bold:
        semne += "b"
    if r.italic:
        semne += "i"
    if r.font.name == "Consolas":
        semne += "c"
    if r.font.size is not None:
        semne += str(int(r.font.size.pt * 2))
    return "<" + semne + ">" + r.text


def paragraf(p):
    pf = p.paragraph_format
    ind = ""
    if pf.left_indent is not None:
        ind = "@%d/%d" % (pf.left_indent.twips, -pf.first_line_indent.twips)
    return "P" + ind + " " + "".join(run(r) for r in p.runs)


document = docx.Document(sys.argv[1])
print("titlu:", document.core_properties.title)
print("autor:", document.core_properties.author)
for element in document.element.body.iterchildren():
    eticheta = element.tag.rsplit("}", 1)[-1]
    if eticheta == "p":
        print(paragraf(Paragraph(element, document)))
    elif eticheta == "tbl":
        tabel = Table(element, document)
        print("T %dx%d" % (len(tabel.rows), len(tabel.columns)))
        for rand in tabel.rows:
            print("R " + " | ".join("".join(run(r) for p in c.paragraphs for r in p.runs)
                                    for c in rand.cells))
