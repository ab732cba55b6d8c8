"""Runs the document-writer benchmark once: a 5,000-block Markdown document written as .docx by
the Velmora tool, pandoc and python-docx; 200 slides written as .pptx by the tool, pandoc and
pptxgenjs. Wall time and peak memory of each process; the tool also reports the time and
memory of the call itself."""
import os
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(__file__))
import genereaza  # noqa: E402

BENCH, LUCRU = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
AICI = os.path.dirname(os.path.abspath(__file__))


def ruleaza(comanda):
    t0 = time.monotonic()
    p = subprocess.Popen(comanda, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=LUCRU)
    _, stare, folosire = os.wait4(p.pid, 0)
    durata = time.monotonic() - t0
    iesire = p.stdout.read().decode()
    if os.waitstatus_to_exitcode(stare) != 0:
        sys.exit("%s a eșuat:\n%s" % (" ".join(comanda), iesire))
    cpu = folosire.ru_utime + folosire.ru_stime
    return (durata, cpu), folosire.ru_maxrss / 1024, iesire


def necomprimat(cale):
    with zipfile.ZipFile(cale) as z:
        return sum(i.file_size for i in z.infolist())


def tabel(titlu, randuri):
    print("\n" + titlu + "\n")
    print("| Writer | Wall time | CPU time | Peak memory | Package | Uncompressed XML |")
    print("|---|---:|---:|---:|---:|---:|")
    for nume, (durata, cpu), varf, cale in randuri:
        cale = os.path.join(LUCRU, cale)
        print("| %s | %.3f s | %.3f s | %.1f MiB | %.1f KiB | %.1f KiB |" % (
            nume, durata, cpu, varf, os.path.getsize(cale) / 1024, necomprimat(cale) / 1024))


def velmora(mod, intrare, iesire):
    durata, varf, timp = ruleaza([BENCH, mod, intrare, iesire])
    apel = dict(l.split(" ", 1) for l in timp.strip().splitlines())
    _, _, text = ruleaza([BENCH, mod, intrare, "memorie-" + iesire, "memorie"])
    camp = dict(l.split(" ", 1) for l in text.strip().splitlines())
    camp["ms"], camp["cpu_ms"] = apel["ms"], apel["cpu_ms"]
    return durata, varf, camp


def main():
    os.makedirs(LUCRU, exist_ok=True)
    genereaza.scrie(LUCRU)
    npm = os.path.join(LUCRU, "npm", "node_modules")
    for f in os.listdir(LUCRU):
        if f.startswith("iesire-"):
            os.remove(os.path.join(LUCRU, f))

    rezultate = {}
    for mod, intrare, iesire in (("word", "document.md", "iesire-velmora.docx"),
                                 ("pptx", "prezentare.json", "iesire-velmora.pptx")):
        rezultate[mod] = velmora(mod, intrare, iesire) + (iesire,)

    word = [("Velmora `ScrieWord`", rezultate["word"][0], rezultate["word"][1], "iesire-velmora.docx")]
    d, v, _ = ruleaza(["pandoc", "-f", "markdown", "-t", "docx", "-o", "iesire-pandoc.docx",
                       "document.md"])
    word.append(("pandoc " + versiune(["pandoc", "--version"]), d, v, "iesire-pandoc.docx"))
    d, v, _ = ruleaza(["/usr/bin/python3", os.path.join(AICI, "docx_peer.py"), "document.md",
                       "iesire-python-docx.docx"])
    word.append(("python-docx", d, v, "iesire-python-docx.docx"))

    ppt = [("Velmora `ScriePowerPoint`", rezultate["pptx"][0], rezultate["pptx"][1], "iesire-velmora.pptx")]
    d, v, _ = ruleaza(["pandoc", "-f", "markdown", "-t", "pptx", "-o", "iesire-pandoc.pptx",
                       "prezentare.md"])
    ppt.append(("pandoc " + versiune(["pandoc", "--version"]), d, v, "iesire-pandoc.pptx"))
    d, v, _ = ruleaza(["node", os.path.join(AICI, "pptxgenjs_peer.mjs"), npm, "prezentare.json",
                       "iesire-pptxgenjs.pptx"])
    ppt.append(("pptxgenjs " + versiunePptxgenjs(npm), d, v, "iesire-pptxgenjs.pptx"))

    print("Load average at the start: %.1f %.1f %.1f on %d cores" % (os.getloadavg() + (os.cpu_count(),)))
    tabel("Word, 5,000 blocks (%.0f KiB of Markdown)" % (os.path.getsize(os.path.join(LUCRU, "document.md")) / 1024), word)
    tabel("PowerPoint, 200 slides", ppt)

    print("\nThe tool's call alone (inside its process):\n")
    print("| Call | Wall time | CPU time | Resident before | Peak | Peak − before | Uncompressed XML | (Peak − before) / XML | Peak / XML |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for mod in ("word", "pptx"):
        c = rezultate[mod][2]
        inainte, varf = int(c["rss_inainte_kb"]) / 1024, int(c["rss_varf_kb"]) / 1024
        xml = necomprimat(os.path.join(LUCRU, rezultate[mod][3])) / 1024 / 1024
        print("| %s | %s ms | %s ms | %.1f MiB | %.1f MiB | %.1f MiB | %.2f MiB | %.2f | %.2f |" % (
            mod, c["ms"], c["cpu_ms"], inainte, varf, varf - inainte, xml, (varf - inainte) / xml, varf / xml))
        print("<!-- %s -->" % c["rezultat"], file=sys.stderr)

    for nume, mod, randuri in (("Word", "word", word), ("PowerPoint", "pptx", ppt)):
        for i, fel in ((0, "wall"), (1, "CPU")):
            cel_mai_rapid = min(r[1][i] for r in randuri[1:])
            print("\n%s, %s time: fastest peer %.3f s, Velmora process %.3f s: %.0fx faster" % (
                nume, fel, cel_mai_rapid, randuri[0][1][i], cel_mai_rapid / randuri[0][1][i]))
        apel = float(rezultate[mod][2]["cpu_ms"]) / 1000
        cel_mai_rapid = min(r[1][1] for r in randuri[1:])
        print("\n%s, the call's CPU time against the fastest peer's process: %.0fx" % (
            nume, cel_mai_rapid / apel))


def versiune(comanda):
    return subprocess.run(comanda, capture_output=True, text=True).stdout.split("\n")[0].split()[-1]


def versiunePptxgenjs(npm):
    import json
    with open(os.path.join(npm, "pptxgenjs", "package.json")) as f:
        return json.load(f)["version"]


main()
