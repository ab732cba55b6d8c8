"""Runs the Excel benchmark: 10 sheets x 10,000 rows x 10 columns written by the Velmora tool
and by its peers in one run, then the cells mode changing 1,000 cells of that workbook against
reading and rewriting the package alone. Wall time and peak memory of each process."""
import json
import os
import random
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(__file__))
import peers  # noqa: E402

BENCH, PEER_C, LUCRU = sys.argv[1], sys.argv[2], sys.argv[3]
REPETARI = 3


def masoara(comanda, inainte=lambda: None):
    """Best wall time, best processor time (user + system) and the largest peak memory (MiB)
    over a few runs. The processor time is the fairer figure on a shared, loaded machine.
    GNU time runs each command, so that the peak is the command's own and not this script's
    (a child forked from a large process starts with its pages)."""
    timpi, procesor, varf = [], [], 0
    masura = os.path.join(LUCRU, "masura.txt")
    for _ in range(REPETARI):
        inainte()
        p = subprocess.run(["/usr/bin/time", "-f", "%e %U %S %M", "-o", masura] + comanda,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if p.returncode != 0:
            sys.exit("%s a eșuat:\n%s" % (" ".join(comanda), p.stdout.decode(errors="replace")))
        with open(masura) as f:
            perete, utilizator, sistem, kib = f.read().split()[-4:]
        timpi.append(float(perete))
        procesor.append(float(utilizator) + float(sistem))
        varf = max(varf, int(kib) / 1024)
    return min(timpi), min(procesor), varf


def argumente_noi():
    foi = []
    for f in range(peers.FOI):
        randuri = [["Coloana %d" % (c + 1) for c in range(peers.COLOANE)]]
        for r in range(1, peers.RANDURI):
            randuri.append([peers.valoare(f, r, c) for c in range(peers.COLOANE)])
        foi.append({"name": "Foaie %d" % (f + 1), "rows": randuri})
    return {"sheets": foi}


def argumente_celule():
    aleator = random.Random(8)
    celule = []
    for i in range(1000):
        f = i % peers.FOI
        ref = "%s%d" % ("ABCDEFGHIJ"[aleator.randrange(peers.COLOANE)], aleator.randrange(2, 10001))
        valoare = [aleator.random() * 1000, "schimbat %d" % i, "=A2*2", True][i % 4]
        celule.append({"sheet": "Foaie %d" % (f + 1), "cell": ref, "value": valoare})
    return {"cells": celule}


def xml_necomprimat(cale):
    with zipfile.ZipFile(cale) as z:
        return sum(i.file_size for i in z.infolist()) / 2**20


def main():
    os.makedirs(LUCRU, exist_ok=True)
    noi, celule = os.path.join(LUCRU, "noi.json"), os.path.join(LUCRU, "celule.json")
    with open(noi, "w") as f:
        json.dump(argumente_noi(), f)
    with open(celule, "w") as f:
        json.dump(argumente_celule(), f)
    tinta = lambda nume: os.path.join(LUCRU, nume)  # noqa: E731

    randuri = []
    randuri.append(("Velmora ScrieExcel (sheets)",
                    *masoara([BENCH, "unealta", noi, tinta("velmora.xlsx")])))
    xml = xml_necomprimat(tinta("velmora.xlsx"))
    randuri.append(("libxlsxwriter 1.1.4, constant memory (C)",
                    *masoara([PEER_C, tinta("libxlsxwriter.xlsx")])))
    randuri.append(("python3-xlsxwriter 3.0.2, constant memory",
                    *masoara(["/usr/bin/python3", peers.__file__, "xlsxwriter",
                              tinta("xlsxwriter.xlsx")])))
    randuri.append(("openpyxl 3.0.9, write-only",
                    *masoara(["/usr/bin/python3", peers.__file__, "openpyxl",
                              tinta("openpyxl.xlsx")])))

    # Cells mode works on a fresh copy each run, so every run changes the same workbook.
    baza = tinta("baza.xlsx")
    shutil.copy(tinta("velmora.xlsx"), baza)
    copie = tinta("celule.xlsx")
    celule_t = masoara([BENCH, "unealta", celule, copie],
                                    lambda: shutil.copy(baza, copie))
    pachet_t = masoara([BENCH, "pachet", baza, tinta("pachet.xlsx")])

    print("| Writer (10 sheets x 10,000 rows x 10 columns) | wall s | CPU s | peak MiB |")
    print("|---|---|---|---|")
    for nume, t, c, m in randuri:
        print("| %s | %.2f | %.2f | %.0f |" % (nume, t, c, m))
    print()
    print("Velmora workbook: %.1f MiB of uncompressed XML, %.1f MiB on disk; peak/XML = %.2f"
          % (xml, os.path.getsize(tinta("velmora.xlsx")) / 2**20, randuri[0][3] / xml))
    print()
    print("| Cells mode (1,000 cells over 10 sheets) | wall s | CPU s | peak MiB |")
    print("|---|---|---|---|")
    print("| ScrieExcel cells | %.2f | %.2f | %.0f |" % celule_t)
    print("| read and rewrite the package alone | %.2f | %.2f | %.0f |" % pachet_t)
    print()
    print("cells / package: wall %.2f, CPU %.2f" % (celule_t[0] / pachet_t[0], celule_t[1] / pachet_t[1]))


main()
