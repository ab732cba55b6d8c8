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
    return durata, folosire.ru_maxrss / 1024, iesire


def necomprimat(cale):
    with zipfile.ZipFile(cale) as z:
        return sum(i.file_size for i in z.infolist())


def tabel(titlu, randuri):
    print("\n" + titlu + "\n")
    print("| Writer | Wall time | Peak memory | Package | Uncompressed XML |")
    print("|---|---:|---:|---:|---:|")
    for nume, durata, varf, cale in randuri:
        cale = os.path.join(LUCRU, cale)
        print("| %s | %.3f s | %.1f MiB | %.1f KiB | %.1f KiB |" % (
            nume, durata, varf, os.path.getsize(cale) / 1024, necomprimat(cale) / 1024))


def velmora(mod, intrare, iesire):
    durata, varf, text = ruleaza([BENCH, mod, intrare, iesire])
    camp = dict(l.split(" ", 1) for l in text.strip().splitlines())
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

    tabel("Word, 5,000 blocks (%.0f KiB of Markdown)" % (os.path.getsize(os.path.join(LUCRU, "document.md")) / 1024), word)
    tabel("PowerPoint, 200 slides", ppt)

    print("\nThe tool's call alone (inside its process):\n")
    print("| Call | Time | Resident before | Peak | Peak − before | Uncompressed XML | (Peak − before) / XML | Peak / XML |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for mod in ("word", "pptx"):
        c = rezultate[mod][2]
        inainte, varf = int(c["rss_inainte_kb"]) / 1024, int(c["rss_varf_kb"]) / 1024
        xml = necomprimat(os.path.join(LUCRU, rezultate[mod][3])) / 1024 / 1024
        print("| %s | %s ms | %.1f MiB | %.1f MiB | %.1f MiB | %.2f MiB | %.2f | %.2f |" % (
            mod, c["ms"], inainte, varf, varf - inainte, xml, (varf - inainte) / xml, varf / xml))
        print("<!-- %s -->" % c["rezultat"], file=sys.stderr)

    for nume, randuri in (("Word", word), ("PowerPoint", ppt)):
        cel_mai_rapid = min(r[1] for r in randuri[1:])
        print("\n%s: fastest peer %.3f s, Velmora process %.3f s: %.0fx faster" % (
            nume, cel_mai_rapid, randuri[0][1], cel_mai_rapid / randuri[0][1]))


def versiune(comanda):
    return subprocess.run(comanda, capture_output=True, text=True).stdout.split("\n")[0].split()[-1]


def versiunePptxgenjs(npm):
    import json
    with open(os.path.join(npm, "pptxgenjs", "package.json")) as f:
        return json.load(f)["version"]


main()
