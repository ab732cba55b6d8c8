#!/usr/bin/env bash
# Configures and builds into build/ (binaries in build/bin/). Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
dosar=${VELMORA_BUILD:-build}
if [ ! -f "$dosar/CMakeCache.txt" ] || [ $# -gt 0 ]; then
  cmake -S . -B "$dosar" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
fi
cmake --build "$dosar" -j2 2>&1 | grep -vE '^\[ *[0-9]+%\]|^Consolidate compiler|^-- ' || true
test "${PIPESTATUS[0]}" -eq 0
