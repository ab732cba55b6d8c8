#!/usr/bin/env bash
# The find_file walk over /usr against GNU find -iname and fdfind -j1, in the same run.
# Usage: bench/unealta/ruleaza.sh [repetitions]   (default 7; medians are reported)
# find_file does not enter hidden folders or the skipped names (__pycache__, cache, ...), so
# GNU find is also timed with the same folders pruned: that row walks the same entries.
set -euo pipefail
radacina_repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${VELMORA_BUILD:-$radacina_repo/build-bench}
rep=${1:-7}

if ! command -v fdfind >/dev/null; then
  apt-get install -y -qq fd-find >/dev/null
fi
# VELMORA_BENCH_CAUTA names an already built runner (skips the build).
cauta=${VELMORA_BENCH_CAUTA:-$build/bin/velmora-bench-cauta}
if [[ -z ${VELMORA_BENCH_CAUTA:-} ]]; then
  cmake -S "$radacina_repo" -B "$build" -DVELMORA_FERESTRA=OFF -DVELMORA_BENCH=ON \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j2 --target velmora-bench-cauta >/dev/null
fi

# "wall_ms cpu_ms": medians of `rep` runs after one warm-up run (cpu = user + system).
mediana() {
  "$@" >/dev/null 2>&1 || true
  local f
  f=$(mktemp)
  local pereti=() cpu=()
  for ((i = 0; i < rep; i++)); do
    /usr/bin/time -f '%e %U %S' -o "$f" "$@" >/dev/null 2>&1 || true
    read -r e u s <"$f"
    pereti+=("$(awk -v x="$e" 'BEGIN{printf "%d", x*1000}')")
    cpu+=("$(awk -v x="$u" -v y="$s" 'BEGIN{printf "%d", (x+y)*1000}')")
  done
  rm -f "$f"
  local m=$(((rep + 1) / 2))
  echo "$(printf '%s\n' "${pereti[@]}" | sort -n | sed -n "${m}p") $(printf '%s\n' "${cpu[@]}" | sort -n | sed -n "${m}p")"
}

sarite=(-type d \( -name '.?*' -a ! -iname .config -o -iname '$recycle.bin'
  -o -iname 'system volume information' -o -iname winsxs -o -iname servicing -o -iname assembly
  -o -iname driverstore -o -iname installer -o -iname node_modules -o -iname __pycache__
  -o -iname venv -o -iname cache -o -iname cache2 -o -iname proc -o -iname sys -o -iname dev
  -o -iname run -o -iname snap \) -prune -o)

rand() { printf '%-8s %-30s %8s %8s %9s\n' "$@"; }
rand model unealta wall_ms cpu_ms potriviri
for model in libcurl '*.pdf'; do
  if [[ $model == *'*'* ]]; then fd_arg=(-g "$model"); find_arg="$model"; else fd_arg=(-F "$model"); find_arg="*$model*"; fi
  read -r w c <<<"$(mediana "$cauta" "$model" /usr)"
  rand "$model" velmora-find_file "$w" "$c" "$("$cauta" "$model" /usr | head -1 | cut -d' ' -f1)"
  read -r w c <<<"$(mediana find /usr -iname "$find_arg")"
  rand "$model" "find -iname" "$w" "$c" "$(find /usr -iname "$find_arg" | wc -l)"
  read -r w c <<<"$(mediana find /usr "${sarite[@]}" -iname "$find_arg" -print)"
  rand "$model" "find -iname, same pruning" "$w" "$c" "$(find /usr "${sarite[@]}" -iname "$find_arg" -print | wc -l)"
  read -r w c <<<"$(mediana fdfind -j1 -uu -i "${fd_arg[@]}" /usr)"
  rand "$model" "fdfind -j1 -uu -i" "$w" "$c" "$(fdfind -j1 -uu -i "${fd_arg[@]}" /usr | wc -l)"
done
