#!/usr/bin/env bash
# The Excel benchmark: installs its peers (libxlsxwriter, python3-xlsxwriter, openpyxl), builds
# the tool's bench program and the C peer, and prints the tables of docs/PERFORMANCE.md.
# Usage: bash bench/excel/ruleaza.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/../.."
construire="${1:-build-bench}"

lipsa=()
for p in libxlsxwriter-dev python3-xlsxwriter python3-openpyxl gcc time; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || lipsa+=("$p")
done
if [ ${#lipsa[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${lipsa[@]}" >/dev/null
fi

cmake -S . -B "$construire" -DVELMORA_FERESTRA=OFF -DVELMORA_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$construire" -j2 --target bench_excel >/dev/null
lucru="$construire/bench-excel"
mkdir -p "$lucru"
gcc -O2 bench/excel/xlsxwriter_peer.c -o "$lucru/xlsxwriter_peer" -lxlsxwriter
/usr/bin/python3 bench/excel/ruleaza.py "$construire/bin/bench_excel" "$lucru/xlsxwriter_peer" "$lucru"
