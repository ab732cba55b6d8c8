#!/usr/bin/env bash
# The document-writer benchmark: installs its peers (pandoc, python3-docx, the npm package
# pptxgenjs), builds the tool's bench program, and prints the tables of docs/PERFORMANCE.md.
# Usage: bash bench/scriitoare/ruleaza.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/../.."
construire="${1:-build-bench}"

lipsa=()
for p in pandoc python3-docx; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || lipsa+=("$p")
done
command -v npm >/dev/null 2>&1 || lipsa+=(nodejs npm)
if [ ${#lipsa[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${lipsa[@]}" >/dev/null
fi

lucru="$construire/bench-scriitoare"
mkdir -p "$lucru/npm"
if [ ! -d "$lucru/npm/node_modules/pptxgenjs" ]; then
  npm install --prefix "$lucru/npm" --no-audit --no-fund --loglevel=error pptxgenjs@3 >/dev/null
fi

cmake -S . -B "$construire" -DVELMORA_FERESTRA=OFF -DVELMORA_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$construire" -j2 --target bench_scriitoare >/dev/null
/usr/bin/python3 bench/scriitoare/ruleaza.py "$construire/bin/bench_scriitoare" "$lucru"
