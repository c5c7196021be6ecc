#!/usr/bin/env bash
# The bird store (a locked and an unlocked bird) and the high-score table in a real window under a
# virtual X server: each screenshot must show the screen, not an empty view.
set -euo pipefail
game="$1"
data="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/window_lib.sh"
mkdir -p "$work/prefs"
printf '30 key tap Right\n' > "$work/right.txt"
run() {  # run SHOT ARGS...
  local shot="$1"; shift
  xvfb-run -a -s "-screen 0 1280x720x24" \
    "$game" --data "$data" --prefs "$work/prefs" --no-audio --frames 90 --screenshot "$shot@80" "$@"
}
run "$work/unlocked.png" --scene BirdStore
check_shot "$work/unlocked.png" "store, the doves (unlocked)"
run "$work/locked.png" --scene BirdStore --input "$work/right.txt"
check_shot "$work/locked.png" "store, the chicken (locked)"
# The two store screens differ: the silhouette, the plate and the padlock replaced the doves.
cmp -s "$work/unlocked.png" "$work/locked.png" && { echo "the locked bird looks like the unlocked one"; exit 1; }
run "$work/table.png" --scene HighScoreTable --platform web --set highscore.server=http://127.0.0.1:9/
check_shot "$work/table.png" "high-score table"
if [ -n "${SOARLOOP_SHOTS:-}" ]; then cp "$work"/*.png "$SOARLOOP_SHOTS"/; fi
