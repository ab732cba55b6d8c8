#!/usr/bin/env bash
# Installs a built .deb on a fresh Debian 12 (a debootstrap tree of its own, as root) and checks
# that the program starts there: the embedded page loads in the window under Xvfb.
# Usage: proba-debian-curat.sh [PACHET.deb]   (default: build/velmora_*_amd64.deb)
# Downloads a minimal Debian and the package's dependencies (~400 MB); not part of the test run.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(realpath "${1:-$(ls build/velmora_*_amd64.deb | head -1)}")
[ "$(id -u)" -eq 0 ] || { echo "trebuie rulat ca root (chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null

radacina=$(mktemp -d /var/tmp/velmora-debian12.XXXXXX)
chmod 755 "$radacina"
montate=()
curata() {
  pkill -f "$radacina/" 2>/dev/null || true
  chroot "$radacina" pkill -f /usr/bin/velmora 2>/dev/null || true
  for ((i = ${#montate[@]} - 1; i >= 0; i--)); do umount -l "${montate[i]}" 2>/dev/null || true; done
  rm -rf "$radacina"
}
trap curata EXIT

echo "debootstrap bookworm în $radacina"
debootstrap --variant=minbase bookworm "$radacina" http://deb.debian.org/debian >"$radacina.log" 2>&1 ||
  { tail -20 "$radacina.log"; exit 1; }
rm -f "$radacina.log"
for m in proc sys dev dev/pts; do
  mount --bind "/$m" "$radacina/$m"
  montate+=("$radacina/$m")
done
mount -t tmpfs tmpfs "$radacina/dev/shm" && montate+=("$radacina/dev/shm")
cp /etc/resolv.conf "$radacina/etc/resolv.conf"
cp "$deb" "$radacina/tmp/velmora.deb"

echo "apt install ./velmora.deb"
chroot "$radacina" env DEBIAN_FRONTEND=noninteractive sh -c \
  'apt-get update -qq && apt-get install -y -qq /tmp/velmora.deb xvfb xauth curl >/tmp/apt.log 2>&1 || { tail -30 /tmp/apt.log; exit 1; }'
chroot "$radacina" dpkg -s velmora | grep -E '^(Status|Version)'

echo "pornesc velmora sub Xvfb"
port=9377
chroot "$radacina" env HOME=/root QTWEBENGINE_DISABLE_SANDBOX=1 \
  QTWEBENGINE_REMOTE_DEBUGGING=127.0.0.1:$port \
  xvfb-run -a /usr/bin/velmora >"$radacina/tmp/velmora.log" 2>&1 &
for _ in $(seq 120); do
  if lista=$(chroot "$radacina" curl -sf "http://127.0.0.1:$port/json/list" 2>/dev/null) &&
    grep -q '"url": "velmora://app/' <<<"$lista" && grep -q '"title": "Velmora"' <<<"$lista"; then
    echo "velmora rulează pe Debian 12 curat; pagina s-a încărcat:"
    grep -E '"(title|url)"' <<<"$lista"
    exit 0
  fi
  sleep 1
done
echo "pagina nu s-a încărcat în 120 s" >&2
tail -30 "$radacina/tmp/velmora.log" >&2
exit 1
