"""Reads a workbook with openpyxl and prints what the Excel writer's tests check, as JSON."""
import json
import sys
import warnings

import openpyxl

warnings.simplefilter("ignore")
carte = openpyxl.load_workbook(sys.argv[1])
rezultat = {
    "foi": carte.sheetnames,
    "activa": carte.worksheets.index(carte.active),
    "calcul": bool(carte.calculation.fullCalcOnLoad),
    "nume": sorted(d.name for d in carte.defined_names.definedName),
    "date": {},
}
for foaie in carte.worksheets:
    celule = {}
    for rand in foaie.iter_rows():
        for c in rand:
            if c.value is None and not c.has_style:
                continue
            umplere = c.fill.fgColor.rgb if c.fill.fill_type == "solid" else None
            celule[c.coordinate] = {"v": c.value, "t": c.data_type, "b": bool(c.font.b),
                                    "u": umplere}
    latimi = {litere: d.width for litere, d in foaie.column_dimensions.items() if d.customWidth}
    panou = foaie.sheet_view.pane
    rezultat["date"][foaie.title] = {
        "celule": celule,
        "inghetat": foaie.freeze_panes,
        "panou": panou.activePane if panou is not None else None,
        "latimi": latimi,
        "grafice": len(foaie._charts),
    }
print(json.dumps(rezultat, default=str))
