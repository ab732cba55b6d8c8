#!/usr/bin/env bash
# Installs what is missing, builds, starts the local stand-in service (unless something already
# answers on 127.0.0.1:7788) and opens the client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/instaleaza.sh
bash scripts/construieste.sh
if [ -x build/bin/velmora-server ] && ! (exec 3<>/dev/tcp/127.0.0.1/7788) 2>/dev/null; then
  build/bin/velmora-server --adresa 127.0.0.1:7788 &
  server=$!
  trap 'kill $server 2>/dev/null || true' EXIT
  for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/7788) 2>/dev/null && break; sleep 0.1; done
fi
# Chromium's sandbox cannot start as root.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
build/bin/velmora "$@"
