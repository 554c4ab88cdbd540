#!/usr/bin/env bash
# Checks that the folders depend one way: a file includes only files of its own folder or of a
# folder on a level below it, and nothing under the window includes Qt. Folders on one level
# (cli and gui, the command line and the window, both serving the status page) do not include
# each other.
#   platform <- records <- engine <- app <- web <- cli, gui
# The window's surface stays in gui/: the program core holds no drawing, captions, image indices
# or panels, and the command line drives the core's commands, not the window's handlers.
# Prints every include or name that breaks this and exits 1 if there is any.
set -euo pipefail
cd "$(dirname "$0")/.."
levels=(platform records engine app web "cli gui")
status=0
for ((i = 0; i < ${#levels[@]}; i++)); do
  for folder in ${levels[i]}; do
    # Every folder on this level but itself, and every folder above.
    forbidden=()
    for other in ${levels[i]}; do
      [ "$other" != "$folder" ] && forbidden+=("$other")
    done
    for ((j = i + 1; j < ${#levels[@]}; j++)); do
      forbidden+=(${levels[j]})
    done
    for above in "${forbidden[@]}"; do
      if grep -rn --include='*.h' --include='*.cpp' "^#include \"$above/" "$folder"; then
        echo "^ $folder/ must not include $above/" >&2
        status=1
      fi
    done
  done
done
for folder in platform records engine app web cli; do
  if grep -rnE --include='*.h' --include='*.cpp' '^#include <Q[A-Za-z]*>' "$folder"; then
    echo "^ $folder/ must build without Qt" >&2
    status=1
  fi
done
if grep -rnwE --include='*.h' --include='*.cpp' \
     'Canvas|Caption|ImageIndex|PanelConfigurar[A-Za-z]*|PBMemoriaPaint|DListBoxMeasureItem' app \
   || grep -rn --include='*.h' --include='*.cpp' '^#include "platform/canvas.h"' app; then
  echo "^ app/ must hold no window state: drawing, captions and panels belong to gui/" >&2
  status=1
fi
if grep -rnwE --include='*.h' --include='*.cpp' \
     'ToolButton[A-Za-z]*Click|WMDropFiles|Seleccionados|TVistaDispositivos|EstadoBotones' cli; then
  echo "^ cli/ must call the program's commands, not the window's handlers" >&2
  status=1
fi
[ $status -eq 0 ] && echo "layers: platform <- records <- engine <- app <- web <- cli, gui, no Qt below gui"
exit $status
