#!/usr/bin/env bash
# Builds the client and packs it as build/velmora_<version>_amd64.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/instaleaza.sh
bash scripts/construieste.sh
cmake --build build -j2 --target velmora >/dev/null
(cd build && cpack -G DEB >/dev/null)
ls build/velmora_*_amd64.deb
