# Prints, one per line, the words that an independent reader finds in an Office file:
# python-docx for Word, openpyxl for the text cells of each sheet's first 500 rows, and the
# standard library's zip and ElementTree for the text runs of slide shapes.
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

cale = sys.argv[1]
texte = []
if cale.endswith(".docx"):
    import docx

    d = docx.Document(cale)
    texte += [p.text for p in d.paragraphs]
    for t in d.tables:
        for r in t.rows:
            texte += [c.text for c in r.cells]
elif cale.endswith(".xlsx"):
    import openpyxl

    wb = openpyxl.load_workbook(cale, read_only=True)
    for ws in wb.worksheets:
        for i, rand in enumerate(ws.iter_rows(values_only=True)):
            if i >= 500:
                break
            texte += [v for v in rand if isinstance(v, str)]
elif cale.endswith(".pptx"):
    A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
    P = "{http://schemas.openxmlformats.org/presentationml/2006/main}"
    with zipfile.ZipFile(cale) as z:
        for n in z.namelist():
            if re.fullmatch(r"ppt/slides/slide\d+\.xml", n):
                rad = ET.fromstring(z.read(n))
                for t in rad.iterfind(f"{P}cSld/{P}spTree/{P}sp/{P}txBody/{A}p/{A}r/{A}t"):
                    texte.append(t.text or "")
for t in texte:
    for c in t.split():
        print(c)
