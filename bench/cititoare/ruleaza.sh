#!/bin/bash
# The reader benchmarks: our readers and their peers side by side, one run each, wall time
# and peak memory from /usr/bin/time. Installs the peers it needs (Debian packages and the npm
# packages of package.json), builds bench_cititoare in Release and generates the inputs.
# Usage: bench/cititoare/ruleaza.sh [inputs folder, default /tmp/bench-cititoare]
set -euo pipefail
aici="$(cd "$(dirname "$0")" && pwd)"
radacina="$(cd "$aici/../.." && pwd)"
date_="${1:-/tmp/bench-cititoare}"
build="$radacina/build-bench-cititoare"

lipsa=()
for p in docx2txt:docx2txt pandoc:pandoc xlsx2csv:xlsx2csv rg:ripgrep pdftotext:poppler-utils; do
    command -v "${p%%:*}" >/dev/null || lipsa+=("${p##*:}")
done
if ((${#lipsa[@]})); then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${lipsa[@]}" >/dev/null
fi
[ -d "$aici/node_modules" ] || (cd "$aici" && npm install --no-audit --no-fund --silent)

cmake -S "$radacina" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_FERESTRA=OFF \
    -DVELMORA_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target bench_cititoare bench_cititoare_expat >/dev/null
/usr/bin/python3 "$aici/genereaza.py" "$date_"
b="$build/bin"

# "name | wall s | peak MiB" for one command; its output is dropped.
masoara() {
    local nume="$1"
    shift
    local f
    f=$(mktemp)
    /usr/bin/time -f "%e %M" -o "$f" "$@" >/dev/null 2>&1 || true
    read -r s kb < <(tail -n1 "$f")
    rm -f "$f"
    printf '| %s | %s | %d |\n' "$nume" "$s" $((kb / 1024))
}

echo "| tool | wall s | peak MiB |"
echo "|---|---:|---:|"
d="$date_/mare.docx"
masoara "velmora docx (5000 blocks)" "$b/bench_cititoare" office "$d"
masoara "docx2txt" docx2txt "$d" -
masoara "pandoc -t plain" pandoc -t plain "$d" -o /dev/null
masoara "mammoth (npm)" node "$aici/peers.mjs" mammoth "$d"
masoara "unzip -p + expat, whole part" sh -c "unzip -p '$d' word/document.xml | '$b/bench_cititoare_expat'"

x="$date_/mare.xlsx"
masoara "velmora xlsx (10 x 10000 rows)" "$b/bench_cititoare" office "$x"
masoara "SheetJS sheetRows 500 (npm)" node "$aici/peers.mjs" sheetjs "$x"
masoara "openpyxl read-only, 500 rows" /usr/bin/python3 "$aici/peers.py" openpyxl500 "$x"
masoara "xlsx2csv, all sheets" xlsx2csv -a "$x" /tmp/bench-cititoare-csv

p="$date_/mare.pptx"
masoara "velmora pptx (200 slides)" "$b/bench_cititoare" office "$p"
masoara "officeparser (npm)" node "$aici/peers.mjs" officeparser "$p"
masoara "python zip + ElementTree" /usr/bin/python3 "$aici/peers.py" pptxmin "$p"

for n in 100 600 2400; do
    f="$date_/pagini$n.pdf"
    # pdftotext gets the pages our reader extracts: it stops after the page past 40000 bytes.
    k=$("$b/bench_cititoare" pdf "$f" | awk '{print $NF}')
    masoara "velmora pdf ($n pages, reads $k)" "$b/bench_cititoare" pdf "$f"
    masoara "pdftotext -f 1 -l $k" pdftotext -q -f 1 -l "$k" "$f" -
    masoara "pdftotext, all $n pages" pdftotext -q "$f" -
done

# Indexing: ripgrep reads the same files (a pattern that never matches makes it read them all).
arbore=/usr/include
lista=$(mktemp)
"$b/bench_cititoare" lista "$arbore" >"$lista"
octeti=$(cd "$arbore" && xargs -a "$lista" -d '\n' cat | wc -c)
echo
echo "indexing $arbore: $(wc -l <"$lista") files, $octeti bytes"
echo
echo "| tool | wall s | peak MiB |"
echo "|---|---:|---:|"
masoara "velmora CitesteFolder" "$b/bench_cititoare" folder "$arbore"
masoara "rg -j1 over the same files" sh -c "cd '$arbore' && xargs -a '$lista' -d '\n' rg -j1 -uuu -c 'zqxjqzvw'"
masoara "rg -j2 over the same files" sh -c "cd '$arbore' && xargs -a '$lista' -d '\n' rg -j2 -uuu -c 'zqxjqzvw'"
rm -f "$lista"
