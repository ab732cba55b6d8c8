# A workbook written by openpyxl, an independent writer: shared strings, numbers, a sheet of 600
# rows (the reader keeps 500) and an empty sheet.
import sys

import openpyxl

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Date"
ws.append(["Produs", "Preț", "Notă"])
ws.append(["mere", 3.5, "bune"])
ws.append(["pere", 4, None])
ws["E5"] = "departe"
mare = wb.create_sheet("Mare")
for i in range(1, 601):
    mare.append([f"r{i}", i])
wb.create_sheet("Goală")
wb.save(sys.argv[1])
