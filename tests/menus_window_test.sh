#!/usr/bin/env bash
# The bird store (a locked and an unlocked bird) and the high-score table in a real window under a
# virtual X server: each screenshot must show the screen, not an empty view.
set -euo pipefail
game="$1"
data="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/require.sh"
require xvfb-run Xvfb xauth python3
# Windowed runs load the system's GL driver, which unloads at exit with allocations LeakSanitizer
# cannot name (see window_test.sh).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prefs"
printf '30 key tap Right\n' > "$work/right.txt"
check() {  # check PNG WHAT
  read -r w h colours < <(python3 "$here/png_colours.py" "$1")
  echo "$2: ${w}x${h}, ${colours} colours"
  [ "$w" -ge 1200 ] && [ "$h" -ge 700 ] || { echo "unexpected size"; exit 1; }
  [ "$colours" -ge 4 ] || { echo "$2 shows almost nothing"; exit 1; }
}
run() {  # run SHOT ARGS...
  local shot="$1"; shift
  xvfb-run -a -s "-screen 0 1280x720x24" \
    "$game" --data "$data" --prefs "$work/prefs" --no-audio --frames 90 --screenshot "$shot@80" "$@"
}
run "$work/unlocked.png" --scene BirdStore
check "$work/unlocked.png" "store, the doves (unlocked)"
run "$work/locked.png" --scene BirdStore --input "$work/right.txt"
check "$work/locked.png" "store, the chicken (locked)"
# The two store screens differ: the silhouette, the plate and the padlock replaced the doves.
cmp -s "$work/unlocked.png" "$work/locked.png" && { echo "the locked bird looks like the unlocked one"; exit 1; }
run "$work/table.png" --scene HighScoreTable --platform web --set highscore.server=http://127.0.0.1:9/
check "$work/table.png" "high-score table"
if [ -n "${SOARLOOP_SHOTS:-}" ]; then cp "$work"/*.png "$SOARLOOP_SHOTS"/; fi
