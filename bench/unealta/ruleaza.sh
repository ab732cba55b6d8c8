#!/usr/bin/env bash
# The find_file walk over /usr against GNU find -iname and fdfind -j1, in the same run.
# Usage: bench/unealta/ruleaza.sh [repetitions]   (default 7; the median is reported)
set -euo pipefail
radacina_repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${VELMORA_BUILD:-$radacina_repo/build-bench}
rep=${1:-7}

if ! command -v fdfind >/dev/null; then
  apt-get install -y -qq fd-find >/dev/null
fi
cmake -S "$radacina_repo" -B "$build" -DVELMORA_FERESTRA=OFF -DVELMORA_BENCH=ON \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target velmora-bench-cauta >/dev/null
cauta="$build/bin/velmora-bench-cauta"

# Median wall time in milliseconds of `rep` runs, after one warm-up run.
mediana() {
  "$@" >/dev/null 2>&1 || true
  local timpi=()
  for ((i = 0; i < rep; i++)); do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    t1=$(date +%s%N)
    timpi+=($(((t1 - t0) / 1000000)))
  done
  printf '%s\n' "${timpi[@]}" | sort -n | sed -n "$(((rep + 1) / 2))p"
}

printf '%-10s %-28s %8s %8s\n' model unealta ms potriviri
for model in libcurl '*.pdf'; do
  if [[ $model == *'*'* ]]; then fd_arg=(-g "$model"); find_arg="$model"; else fd_arg=(-F "$model"); find_arg="*$model*"; fi
  n_v=$("$cauta" "$model" /usr | head -1 | cut -d' ' -f1)
  n_f=$(find /usr -iname "$find_arg" | wc -l)
  n_d=$(fdfind -j1 -uu -i "${fd_arg[@]}" /usr | wc -l)
  printf '%-10s %-28s %8s %8s\n' "$model" velmora-find_file "$(mediana "$cauta" "$model" /usr)" "$n_v"
  printf '%-10s %-28s %8s %8s\n' "$model" "find -iname" "$(mediana find /usr -iname "$find_arg")" "$n_f"
  printf '%-10s %-28s %8s %8s\n' "$model" "fdfind -j1 -uu -i" "$(mediana fdfind -j1 -uu -i "${fd_arg[@]}" /usr)" "$n_d"
done
