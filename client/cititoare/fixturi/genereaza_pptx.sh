#!/bin/sh
# Rebuilds libreoffice.pptx, the presentation written by LibreOffice (an independent writer)
# from prezentare.fodp. Run by hand; the result is committed because LibreOffice is slow to start.
set -e
cd "$(dirname "$0")"
t=$(mktemp -d)
soffice --headless -env:UserInstallation=file://$t/profil --convert-to pptx --outdir "$t" prezentare.fodp >/dev/null
mv "$t/prezentare.pptx" libreoffice.pptx
rm -rf "$t"
