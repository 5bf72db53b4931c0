#!/bin/sh
# docs/difficulty.md from the solver: solves every level of each funnel (default C and B) and
# turns the reports into the difficulty tables with their curves (tools/difficulty_table.py).
#   tools/difficulty_doc.sh [BUILD_DIR] [FUNNEL ...]   (default build/release, C B)
# TRICKSHOT_SOLVE_JOBS (default 4) caps the solver's workers; pin it with taskset on a shared box.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- C B
app=$build/app/trickshot
[ -x "$app" ] || { echo "difficulty_doc: $app is not built" >&2; exit 2; }
work=$(mktemp -d)
# TRICKSHOT_KEEP_REPORTS=DIR keeps the solver reports there for a rerun of the table alone.
trap 'rm -rf "$work"' EXIT
reports=""
for funnel in "$@"; do
  case $funnel in *[!A-Za-z0-9_]*) echo "difficulty_doc: a funnel name is letters and digits, not '$funnel'" >&2; exit 2 ;; esac
  # The solver exits 1 when some level is not won with exactly its count: the table says which.
  TRICKSHOT_SOURCE_DIR=$root "$app" --solve --funnel "$funnel" --jobs "${TRICKSHOT_SOLVE_JOBS:-4}" \
    --report "$work/$funnel.json" --out "$work/solutions-$funnel" || [ -s "$work/$funnel.json" ]
  reports="$reports $work/$funnel.json"
done
# shellcheck disable=SC2086
python3 "$root/tools/difficulty_table.py" $reports >"$work/difficulty.md"
mv "$work/difficulty.md" "$root/docs/difficulty.md"
if [ -n "$TRICKSHOT_KEEP_REPORTS" ]; then
  mkdir -p "$TRICKSHOT_KEEP_REPORTS"
  for funnel in "$@"; do cp "$work/$funnel.json" "$TRICKSHOT_KEEP_REPORTS/"; done
fi
echo "docs/difficulty.md written from funnels $*"
