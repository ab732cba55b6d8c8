# A Word document written by python-docx, an independent writer: headings, a table with an
# empty row, a cell with two paragraphs, a pipe in a cell and a line break.
import sys

import docx

d = docx.Document()
d.add_heading("Raport anual", level=0)
d.add_heading("Introducere", level=1)
p = d.add_paragraph("Primul rând")
p.add_run().add_break()
p.add_run("al doilea")
d.add_heading("Detalii", level=3)
d.add_paragraph("   ")
d.add_paragraph("Text simplu, cu diacritice: ăîșțâ.")
t = d.add_table(rows=3, cols=2)
t.cell(0, 0).text = "Nume"
t.cell(0, 1).text = "Valoare"
t.cell(2, 0).text = "a|b"
c = t.cell(2, 1)
c.text = "unu"
c.add_paragraph("doi")
d.add_paragraph("Final")
d.save(sys.argv[1])
