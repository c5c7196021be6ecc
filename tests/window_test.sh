#!/usr/bin/env bash
# Starts the real binary in a window under a virtual X server and checks that it drew the level.
set -euo pipefail
game="$1"
data="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/require.sh"
require xvfb-run Xvfb xauth python3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
shot="$work/window.png"
# A windowed run loads the system's GL driver, which unloads at exit with a few allocations unfreed;
# LeakSanitizer cannot name an unloaded library, so no suppression can match them. The headless tests
# check the same game code for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
xvfb-run -a -s "-screen 0 1280x720x24" \
  "$game" --data "$data" --prefs "$work/prefs" --no-audio --scene Level --frames 120 --screenshot "$shot@100"
read -r w h colours < <(python3 "$here/png_colours.py" "$shot")
echo "window screenshot: ${w}x${h}, ${colours} colours"
[ "$w" -ge 1200 ] && [ "$h" -ge 700 ] || { echo "unexpected size"; exit 1; }
[ "$colours" -ge 4 ] || { echo "the window shows almost nothing"; exit 1; }

# A script played in a window adds to the keyboard: Right held for 60 frames (about 50 steps) steers.
printf '20 key down Right\n80 key up Right\n' > "$work/hold.txt"
xvfb-run -a -s "-screen 0 1280x720x24" \
  "$game" --data "$data" --prefs "$work/prefs" --no-audio --scene Level --frames 140 \
  --input "$work/hold.txt" --trace "$work/hold.jsonl"
steered=$(grep -c '"input":"Right"' "$work/hold.jsonl" || true)
echo "steps steered by the script in a window: $steered"
[ "$steered" -ge 40 ] || { echo "the window's keyboard undid the script's keys"; exit 1; }
