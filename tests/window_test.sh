#!/usr/bin/env bash
# Starts the real binary in a window under a virtual X server and checks that it drew the level.
set -euo pipefail
game="$1"
data="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/window_lib.sh"
require xwininfo
shot="$work/window.png"
xvfb-run -a -s "-screen 0 1280x720x24" \
  "$game" --data "$data" --prefs "$work/prefs" --no-audio --scene Level --frames 120 --screenshot "$shot@100"
check_shot "$shot" "window screenshot"

# A script played in a window adds to the keyboard: Right held for 60 frames (about 50 steps) steers.
printf '20 key down Right\n80 key up Right\n' > "$work/hold.txt"
xvfb-run -a -s "-screen 0 1280x720x24" \
  "$game" --data "$data" --prefs "$work/prefs" --no-audio --scene Level --frames 140 \
  --input "$work/hold.txt" --trace "$work/hold.jsonl"
steered=$(grep -c '"input":"Right"' "$work/hold.jsonl" || true)
echo "steps steered by the script in a window: $steered"
[ "$steered" -ge 40 ] || { echo "the window's keyboard undid the script's keys"; exit 1; }

# Fullscreen on a display of another shape: the window covers the whole screen, also with no window
# manager to carry the request out (the X server's own view of the window, not the game's).
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  "$0" --data "$1" --prefs "$2/prefs" --no-audio --scene Level --frames 600 --fullscreen &
  game=$!
  for i in $(seq 50); do
    sleep 0.1
    xwininfo -root -tree | grep -q "\"Soarloop\"" && break
  done
  sleep 0.5
  xwininfo -root -tree | grep "\"Soarloop\"" | head -1 > "$2/fullscreen.txt"
  kill $game; wait $game || true' "$game" "$data" "$work"
geometry=$(grep -o '[0-9]*x[0-9]*+[0-9-]*+[0-9-]*' "$work/fullscreen.txt" | head -1)
echo "fullscreen window: $geometry"
[ "$geometry" = "1920x1080+0+0" ] || { echo "--fullscreen does not cover the screen"; exit 1; }
