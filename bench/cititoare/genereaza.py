# Builds the large inputs of the reader benchmarks in the folder given as argument:
# a 5000-block Word document, a 10-sheet x 10000-row workbook, a 200-slide presentation
# (through LibreOffice from a flat ODP) and text-heavy PDFs of 100, 600 and 2400 pages.
import os
import random
import subprocess
import sys
import tempfile

import docx
import openpyxl

dosar = sys.argv[1]
os.makedirs(dosar, exist_ok=True)
rnd = random.Random(7)
CUVINTE = ("analiză raport buget proiect echipă termen client produs vânzări calitate risc "
           "resurse plan obiectiv indicator creștere cost profit strategie piață").split()


def fraza(n):
    return " ".join(rnd.choice(CUVINTE) for _ in range(n)).capitalize() + "."


def word():
    cale = os.path.join(dosar, "mare.docx")
    if os.path.exists(cale):
        return
    d = docx.Document()
    for i in range(5000):
        if i % 50 == 0:
            d.add_heading(f"Capitolul {i // 50 + 1}", level=1 + (i // 50) % 3)
        elif i % 100 == 25:
            t = d.add_table(rows=5, cols=4)
            for r in range(5):
                for c in range(4):
                    t.cell(r, c).text = f"{rnd.choice(CUVINTE)} {r}.{c}"
        else:
            d.add_paragraph(" ".join(fraza(12) for _ in range(8)))
    d.save(cale)


def excel():
    cale = os.path.join(dosar, "mare.xlsx")
    if os.path.exists(cale):
        return
    wb = openpyxl.Workbook(write_only=True)
    for f in range(10):
        ws = wb.create_sheet(f"Foaia {f + 1}")
        ws.append(["ID", "Produs", "Client", "Cantitate", "Preț", "Notă"])
        for r in range(10000):
            ws.append([r, rnd.choice(CUVINTE), f"client {rnd.randint(1, 5000)}",
                       rnd.randint(1, 100), round(rnd.random() * 1000, 2), fraza(5)])
    wb.save(cale)


def prezentare():
    cale = os.path.join(dosar, "mare.pptx")
    if os.path.exists(cale):
        return
    pagini = []
    for i in range(200):
        corp = "".join(f"<text:p>{fraza(10)}</text:p>" for _ in range(6))
        pagini.append(
            f'<draw:page draw:name="p{i}"><draw:frame svg:x="1cm" svg:y="1cm" svg:width="24cm" '
            f'svg:height="3cm"><draw:text-box><text:p>Slide {i + 1}: {fraza(4)}</text:p>'
            f'</draw:text-box></draw:frame><draw:frame svg:x="1cm" svg:y="5cm" svg:width="24cm" '
            f'svg:height="12cm"><draw:text-box>{corp}</draw:text-box></draw:frame>'
            f'<presentation:notes><draw:frame presentation:class="notes" svg:x="2cm" svg:y="14cm" '
            f'svg:width="17cm" svg:height="12cm"><draw:text-box><text:p>{fraza(15)}</text:p>'
            f'</draw:text-box></draw:frame></presentation:notes></draw:page>')
    fodp = ('<?xml version="1.0" encoding="UTF-8"?><office:document '
            'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" '
            'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
            'office:version="1.3" '
            'office:mimetype="application/vnd.oasis.opendocument.presentation">'
            '<office:body><office:presentation>' + "".join(pagini) +
            '</office:presentation></office:body></office:document>')
    with tempfile.TemporaryDirectory() as t:
        sursa = os.path.join(t, "mare.fodp")
        with open(sursa, "w", encoding="utf-8") as f:
            f.write(fodp)
        subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{t}/profil",
                        "--convert-to", "pptx", "--outdir", dosar, sursa],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def pdf(pagini):
    cale = os.path.join(dosar, f"pagini{pagini}.pdf")
    if os.path.exists(cale):
        return
    obiecte = ["<< /Type /Catalog /Pages 2 0 R >>", None,
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    kids = []
    for p in range(pagini):
        linii = " ".join(f"({fraza(11)}) '" for _ in range(48))
        flux = f"BT /F1 10 Tf 50 760 Td 14 TL {linii} ET"
        obiecte.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
                       f"<< /Font << /F1 3 0 R >> >> /Contents {len(obiecte) + 2} 0 R >>")
        kids.append(f"{len(obiecte)} 0 R")
        date = flux.encode("latin-1", "replace")
        obiecte.append(b"<< /Length %d >>\nstream\n" % len(date) + date + b"\nendstream")
    obiecte[1] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {pagini} >>"
    iesire = bytearray(b"%PDF-1.4\n")
    pozitii = []
    for i, o in enumerate(obiecte):
        pozitii.append(len(iesire))
        corp = o if isinstance(o, bytes) else o.encode("latin-1")
        iesire += b"%d 0 obj\n" % (i + 1) + corp + b"\nendobj\n"
    xref = len(iesire)
    iesire += b"xref\n0 %d\n0000000000 65535 f \n" % (len(obiecte) + 1)
    for p in pozitii:
        iesire += b"%010d 00000 n \n" % p
    iesire += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(obiecte) + 1, xref)
    with open(cale, "wb") as f:
        f.write(iesire)


word()
excel()
prezentare()
for n in (100, 600, 2400):
    pdf(n)
