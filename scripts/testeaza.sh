#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, integration, page, end to end).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/instaleaza.sh
bash scripts/construieste.sh
export QTWEBENGINE_DISABLE_SANDBOX=1
cd build
ctest --output-on-failure -j2 --timeout 900
[ "${VELMORA_SANITIZARE:-1}" = 0 ] || bash ../scripts/sanitizeaza.sh  # ASan+UBSan and TSan runs; VELMORA_SANITIZARE=0 skips them
