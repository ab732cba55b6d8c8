# Writes the CSV files given after the output path as the sheets of one workbook (openpyxl).
import csv
import os
import sys

import openpyxl

wb = openpyxl.Workbook()
wb.remove(wb.active)
for cale in sys.argv[2:]:
    ws = wb.create_sheet(os.path.splitext(os.path.basename(cale))[0])
    with open(cale, newline="", encoding="utf-8") as f:
        for rand in csv.reader(f):
            ws.append(rand)
wb.save(sys.argv[1])
