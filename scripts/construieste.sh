#!/usr/bin/env bash
# Configures and builds into build/ (binaries in build/bin/). Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
dosar=${VELMORA_BUILD:-build}
if [ ! -f "$dosar/CMakeCache.txt" ] || [ $# -gt 0 ]; then
  cmake -S . -B "$dosar" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
fi
mkdir -p "$dosar"
if ! cmake --build "$dosar" -j2 >"$dosar/construire.log" 2>&1; then
  grep -E 'error|Error|eroare' "$dosar/construire.log" | head -40 || true
  tail -40 "$dosar/construire.log"
  echo "construirea a eșuat (jurnal complet: $dosar/construire.log)" >&2
  exit 1
fi
