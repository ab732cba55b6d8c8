#!/usr/bin/env bash
# Installs what building and testing need on Debian 12; quiet and quick when nothing is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

pachete=(
  # build
  cmake g++ make pkg-config
  qt6-base-dev qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev qtkeychain-qt6-dev
  libboost1.81-dev libboost-json1.81-dev libboost-url1.81-dev libssl-dev
  libcurl4-openssl-dev libzip-dev zlib1g-dev libexpat1-dev libpugixml-dev libre2-dev
  libpoppler-cpp-dev libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev
  # test peers
  tinyproxy gnome-keyring dbus libsecret-tools python3 python3-openpyxl python3-docx
  libreoffice-impress libreoffice-writer poppler-utils xvfb xauth chromium
  zip unzip ca-certificates openssl curl fonts-dejavu-core
  # packaging
  dpkg-dev desktop-file-utils
)

lipsa=()
for p in "${pachete[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    lipsa+=("$p")
  fi
done
if ! command -v node >/dev/null 2>&1; then lipsa+=(nodejs npm); fi

if [ ${#lipsa[@]} -gt 0 ]; then
  echo "instalez: ${lipsa[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${lipsa[@]}" >/dev/null
fi

# npm packages of the page and of the browser tests, from their lock files.
for d in frontend teste/e2e; do
  [ -f "$d/package-lock.json" ] || continue
  if [ ! -d "$d/node_modules" ] || [ "$d/package-lock.json" -nt "$d/node_modules/.package-lock.json" ]; then
    (cd "$d" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  fi
done
