#!/usr/bin/env bash
# Packs the .deb of a build folder into a temporary folder and checks what a user would get.
# Usage: verifica-deb.sh BUILD_FOLDER
set -euo pipefail
build=$(realpath "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1 || {
  cat "$tmp/cpack.log"
  exit 1
}
deb=$(ls "$tmp"/velmora_*_amd64.deb)
esec() { echo "pachet_deb: $*" >&2; exit 1; }

continut=$(dpkg-deb -c "$deb")
for f in ./usr/bin/velmora ./usr/share/applications/Velmora.desktop \
  ./usr/share/icons/hicolor/scalable/apps/velmora.svg \
  ./usr/share/icons/hicolor/256x256/apps/velmora.png ./usr/share/doc/velmora/copyright; do
  grep -q " $f\$" <<<"$continut" || esec "lipsește $f"
done
if grep -q 'velmora-server\|velmora-unealta' <<<"$continut"; then esec "unelte de dezvoltare în pachet"; fi

depinde=$(dpkg-deb -f "$deb" Depends)
for d in qt6-qpa-plugins libqt6webenginecore6 libqt6webenginecore6-bin libqt6webchannel6 \
  libqt6keychain1 libpoppler-cpp0v5 libcurl4; do
  grep -q "\b$d\b" <<<"$depinde" || esec "dependența $d nu e declarată ($depinde)"
done

dpkg-deb -x "$deb" "$tmp/radacina"
desktop-file-validate "$tmp/radacina/usr/share/applications/Velmora.desktop"
if ldd "$tmp/radacina/usr/bin/velmora" | grep -q 'not found'; then
  ldd "$tmp/radacina/usr/bin/velmora" | grep 'not found'
  esec "biblioteci lipsă"
fi
# The stripped program still starts and reads its command line.
"$tmp/radacina/usr/bin/velmora" -h | grep -q 'adresele serverului Velmora' || esec "velmora -h"
echo "pachet_deb: $(basename "$deb") $(stat -c %s "$deb") octeți, în regulă"
