#!/bin/sh
# A contact sheet of a funnel: every level's screenshot at its start, tiled with its place and
# name under it, into docs/levels-contact-sheet-<FUNNEL>.png.
#   tools/contact_sheet.sh FUNNEL [BUILD_DIR]   (default build/release; FUNNEL e.g. C or B)
# Needs xvfb-run and the built app and contact_sheet tool. TRICKSHOT_SHEET_FRAMES (default 150, past the start zoom)
# sets how many frames each level runs before its screenshot, TRICKSHOT_SHEET_SIZE (540x1170)
# the window.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
funnel=${1:?usage: tools/contact_sheet.sh FUNNEL [BUILD_DIR]}
build=${2:-$root/build/release}
frames=${TRICKSHOT_SHEET_FRAMES:-150}
size=${TRICKSHOT_SHEET_SIZE:-540x1170}
case $funnel in *[!A-Za-z0-9_]*) echo "contact_sheet: a funnel name is letters and digits, not '$funnel'" >&2; exit 2 ;; esac
funnel_file=$root/assets/Funnels/$funnel.json
[ -f "$funnel_file" ] || { echo "contact_sheet: no funnel file $funnel_file" >&2; exit 2; }
app=$build/app/trickshot
tool=$build/tools/contact_sheet/contact_sheet
for f in "$app" "$tool"; do [ -x "$f" ] || { echo "contact_sheet: $f is not built" >&2; exit 2; }; done

shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
# The level names in play order ("Levels/L03" -> "L03").
names=$(python3 -c 'import json,sys; print("\n".join(l.rsplit("/",1)[-1] for l in json.load(open(sys.argv[1]))["levels"]))' "$funnel_file")
set --
i=0
for name in $names; do
  out=$shots/$(printf '%03d' "$i").png
  if ! TRICKSHOT_SOURCE_DIR=$root xvfb-run -a -s "-screen 0 ${size}x24" "$app" --screenshot "$out" \
       --frames "$frames" --level "$i" --funnel "$funnel" --size "$size" >"$shots/log.txt" 2>&1; then
    echo "contact_sheet: level $i ($name) gave no screenshot:" >&2
    tail -5 "$shots/log.txt" >&2
  fi
  i=$((i + 1))
  set -- "$@" "$out" "$i $name"
done
"$tool" "$root/docs/levels-contact-sheet-$funnel.png" --columns 8 --tile 180x390 "$@"
