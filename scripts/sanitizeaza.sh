#!/usr/bin/env bash
# Builds the native core twice more and runs its tests there: once under AddressSanitizer with
# UndefinedBehaviorSanitizer (every unit and integration test), once under ThreadSanitizer (the
# link and the application, where the threads are). Any sanitizer report fails its test.
# Usage: scripts/sanitizeaza.sh [asan|tsan]... (both when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."

export CC=gcc CXX=g++
# -O1 runs the tests about twice as fast as -O0; line tables (-g1) are all the reports need
# and build much faster than full debug information.
optiuni=(-DVELMORA_FERESTRA=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1")

construieste() {
  local dosar=$1
  shift
  mkdir -p "$dosar"
  if ! cmake --build "$dosar" -j2 "$@" >"$dosar/construire.log" 2>&1; then
    grep -E 'error|Error|ERROR' "$dosar/construire.log" | head -40 || true
    tail -40 "$dosar/construire.log"
    echo "construirea din $dosar a eșuat (jurnal: $dosar/construire.log)" >&2
    exit 1
  fi
}

asan() {
  cmake -S . -B build-asan "${optiuni[@]}" -DVELMORA_SANITIZERS=ON -DVELMORA_TSAN=OFF >/dev/null
  construieste build-asan
  # The first report ends the process with a failing status; leaks are reported at exit.
  export ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  # Left out here, still run by the main test run: the checks that open every written or
  # sample document with LibreOffice spend minutes in soffice itself, which is not built with
  # the sanitizers and gains nothing from them.
  local lente='^LibreOffice\.|^DocumenteReale\.SabloaneleLibreOffice$|_NOT_BUILT'
  (cd build-asan && ctest --output-on-failure -j2 --timeout 900 -E "$lente")
}

tsan() {
  cmake -S . -B build-tsan "${optiuni[@]}" -DVELMORA_SANITIZERS=OFF -DVELMORA_TSAN=ON >/dev/null
  construieste build-tsan --target velmora_legatura_test velmora_aplicatie_test velmora-server
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
  # Only these two executables are built here, so they are run directly (ctest would also list
  # every other folder's tests as not built); both at once, each with its own log.
  local esec=0 exe
  for exe in velmora_legatura_test velmora_aplicatie_test; do
    build-tsan/teste/$exe --gtest_brief=1 >"build-tsan/$exe.log" 2>&1 &
  done
  for exe in velmora_legatura_test velmora_aplicatie_test; do
    wait -n || esec=1
  done
  local trecute=0 cazute=0 n
  for exe in velmora_legatura_test velmora_aplicatie_test; do
    n=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\.$/\1/p' "build-tsan/$exe.log")
    trecute=$((trecute + ${n:-0}))
    n=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\{0,1\}, listed below:$/\1/p' "build-tsan/$exe.log")
    cazute=$((cazute + ${n:-0}))
    if [ -z "$(grep '^\[  PASSED  \]' "build-tsan/$exe.log")" ] || [ "${n:-0}" != 0 ]; then
      cat "build-tsan/$exe.log"
      esec=1
    fi
  done
  echo "tsan: $trecute passed, $cazute failed"
  return $esec
}

pasi=("$@")
[ ${#pasi[@]} -gt 0 ] || pasi=(asan tsan)
for pas in "${pasi[@]}"; do
  case $pas in
    asan) asan ;;
    tsan) tsan ;;
    *) echo "pas necunoscut: $pas (asan sau tsan)" >&2; exit 2 ;;
  esac
done
