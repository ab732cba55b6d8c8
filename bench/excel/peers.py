"""The Python peers of the Excel benchmark: the same workbook through python3-xlsxwriter
(constant-memory mode) and through openpyxl's write-only mode."""
import sys

FOI, RANDURI, COLOANE = 10, 10000, 10


def valoare(f, r, c):
    if c % 2 == 0:
        return r * (c + 1) + f * 0.25
    return "Produs %d-%d" % (r % 997, c)


def cu_xlsxwriter(cale):
    import xlsxwriter
    carte = xlsxwriter.Workbook(cale, {"constant_memory": True})
    antet = carte.add_format({"bold": True, "pattern": 1, "bg_color": "#EFEAE0"})
    for f in range(FOI):
        foaie = carte.add_worksheet("Foaie %d" % (f + 1))
        foaie.freeze_panes(1, 0)
        foaie.set_column(0, COLOANE - 1, 14)
        for c in range(COLOANE):
            foaie.write_string(0, c, "Coloana %d" % (c + 1), antet)
        for r in range(1, RANDURI):
            for c in range(COLOANE):
                v = valoare(f, r, c)
                if c % 2 == 0:
                    foaie.write_number(r, c, v)
                else:
                    foaie.write_string(r, c, v)
    carte.close()


def cu_openpyxl(cale):
    import openpyxl
    from openpyxl.cell import WriteOnlyCell
    from openpyxl.styles import Font, PatternFill
    carte = openpyxl.Workbook(write_only=True)
    aldin, umplere = Font(bold=True), PatternFill("solid", fgColor="EFEAE0")
    for f in range(FOI):
        foaie = carte.create_sheet("Foaie %d" % (f + 1))
        foaie.freeze_panes = "A2"
        antet = []
        for c in range(COLOANE):
            celula = WriteOnlyCell(foaie, value="Coloana %d" % (c + 1))
            celula.font, celula.fill = aldin, umplere
            antet.append(celula)
        foaie.append(antet)
        for r in range(1, RANDURI):
            foaie.append([valoare(f, r, c) for c in range(COLOANE)])
    carte.save(cale)


if __name__ == "__main__":
    {"xlsxwriter": cu_xlsxwriter, "openpyxl": cu_openpyxl}[sys.argv[1]](sys.argv[2])
