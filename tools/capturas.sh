#!/usr/bin/env bash
# Makes the README's screenshots on Qt's offscreen platform, with a fake drive table (a source
# and four sticks in different states), so that they show the window as it is now. Writes
# docs/capturas/ventana.png, aviso.png and ajustes.png, and estado.png: the status page of the
# same moment drawn by a headless browser 390 pixels wide, as a phone shows it. The browser is
# installed here, not by the set-up: neither the program nor its tests need it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target capturas
LANGUAGE=es QT_QPA_PLATFORM=offscreen build/default/tests/capturas docs/capturas
if ! command -v chromium >/dev/null; then
  apt-get install -y --no-install-recommends chromium
fi
pagina="$(pwd)/docs/capturas/estado.html"
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=390,900 \
  --screenshot="$(pwd)/docs/capturas/estado.png" "file://$pagina"
rm -f "$pagina"
