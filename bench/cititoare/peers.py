# Python peers, one run each: peers.py openpyxl500|pptxmin FILE
import re
import sys
import time
import zipfile
import xml.etree.ElementTree as ET

fel, cale = sys.argv[1], sys.argv[2]
t0 = time.perf_counter()
n = 0
if fel == "openpyxl500":
    import openpyxl

    wb = openpyxl.load_workbook(cale, read_only=True)
    for ws in wb.worksheets:
        for i, rand in enumerate(ws.iter_rows(values_only=True)):
            if i >= 500:
                break
            n += len(rand)
elif fel == "pptxmin":
    A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
    with zipfile.ZipFile(cale) as z:
        for nume in z.namelist():
            if re.fullmatch(r"ppt/(slides/slide|notesSlides/notesSlide)\d+\.xml", nume):
                for t in ET.fromstring(z.read(nume)).iter(A + "t"):
                    n += len(t.text or "")
print(f"{fel} {n} {time.perf_counter() - t0:.3f} s")
