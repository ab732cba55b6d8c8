#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while on a copy of its seed corpus.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#
# SECONDS_PER_TARGET defaults to 60; without targets every one in fuzz/ runs. FUZZ_PARALEL (1 or
# 2, default 2) is how many run at once. The grown corpora and any crashing inputs stay under
# build-fuzz/fuzz-lucru/; the seed corpus in fuzz/corpus/ is never written. Prints a table of
# executions, CPU seconds and crashes, and exits non-zero when anything crashed, hung, leaked or
# allocated past the limits.
set -euo pipefail
cd "$(dirname "$0")/.."
radacina=$(pwd)

secunde=${1:-60}
shift || true
paralel=${FUZZ_PARALEL:-2}

# The fuzzer's own tools; the ordinary build and test commands never need them.
unelte=(clang-14 libclang-rt-14-dev)
if ! dpkg -s "${unelte[@]}" >/dev/null 2>&1; then
  echo "instalez ${unelte[*]}"
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo=sudo; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${unelte[@]}" >/dev/null
fi

build=$radacina/build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DVELMORA_FUZZ=ON -DVELMORA_FERESTRA=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz >/dev/null

if [ $# -gt 0 ]; then
  tinte=("$@")
else
  tinte=()
  for f in fuzz/fuzz_*.cpp; do tinte+=("$(basename "$f" .cpp)"); done
fi

dictionar() {
  case "$1" in
    fuzz_plic | fuzz_argumente) echo fuzz/json.dict ;;
    fuzz_markdown | fuzz_diferenta) echo fuzz/markdown.dict ;;
    *) echo fuzz/xml.dict ;;
  esac
}

lungime() {
  case "$1" in
    fuzz_word | fuzz_excel | fuzz_powerpoint | fuzz_registru) echo 65536 ;;
    *) echo 16384 ;;
  esac
}

lucru=$build/fuzz-lucru
ruleaza() {
  local t=$1
  local d=$lucru/$t
  rm -rf "$d"
  mkdir -p "$d/corpus" "$d/artefacte"
  cp -r "fuzz/corpus/$t/." "$d/corpus/"
  # Allocation limits catch unbounded growth; the time-out catches hangs. Leaks are reported by
  # the address sanitizer at the end of each input.
  /usr/bin/time -f '%U %S' -o "$d/timp" \
    "$build/fuzz/$t" "$d/corpus" -dict="$(dictionar "$t")" -max_len="$(lungime "$t")" \
    -max_total_time="$secunde" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=20 \
    -print_final_stats=1 -artifact_prefix="$d/artefacte/" >"$d/jurnal" 2>&1 || true
}

pornite=0
for t in "${tinte[@]}"; do
  [ -x "$build/fuzz/$t" ] || { echo "nu există ținta $t" >&2; exit 2; }
  echo "rulez $t (${secunde}s)"
  ruleaza "$t" &
  pornite=$((pornite + 1))
  if [ "$pornite" -ge "$paralel" ]; then
    wait -n
    pornite=$((pornite - 1))
  fi
done
wait

esuate=0
printf '\n%-18s %14s %12s %8s\n' "target" "execs" "cpu_s" "crashes"
for t in "${tinte[@]}"; do
  d=$lucru/$t
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$d/jurnal" | tail -1)
  cpu=$(awk 'END { if (NF >= 2) printf "%.1f", $(NF-1) + $NF }' "$d/timp" 2>/dev/null)
  caderi=$(find "$d/artefacte" -type f | wc -l)
  printf '%-18s %14s %12s %8s\n' "$t" "${execs:-?}" "${cpu:-?}" "$caderi"
  if [ "$caderi" -gt 0 ] || [ -z "$execs" ]; then
    esuate=1
    find "$d/artefacte" -type f -printf '  %p\n'
    [ -n "$execs" ] || echo "  fuzzerul nu a terminat; vezi $d/jurnal"
  fi
done
exit "$esuate"
