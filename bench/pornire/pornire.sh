#!/usr/bin/env bash
# Builds velmora and the bare window with the benchmarks on, then measures both in one run.
#   bash bench/pornire/pornire.sh [runs]      (build folder: $VELMORA_BUILD, default build)
set -euo pipefail
cd "$(dirname "$0")/../.."
dosar=${VELMORA_BUILD:-build}
cmake -S . -B "$dosar" -DVELMORA_BENCH=ON >/dev/null
cmake --build "$dosar" -j2 --target velmora velmora_fereastra_goala >/dev/null
[ -d teste/e2e/node_modules ] || (cd teste/e2e && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
# Chromium's sandbox cannot start as root.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
VELMORA_BIN="$PWD/$dosar/bin" node bench/pornire/pornire.mjs "$@"
