#!/usr/bin/env bash
# A headless screenshot is what a window of the same size shows: the same size, the same margin, the
# same pixels. The window's own pixels come from the X server, on a screen of the window's size.
set -euo pipefail
game="$1"
data="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/window_lib.sh"
require xwd xwininfo cmp

# The store stands still once its cover has opened: any frame after that is every other one.
scene=BirdStore
failed=0
for size in 1280x720 1920x1080 854x480 1080x1920; do
  "$game" --headless --data "$data" --prefs "$work/prefs-$size" --no-audio --size "$size" --scene "$scene" \
    --frames 120 --screenshot "$work/headless-$size.png" >/dev/null 2>&1
  # Dumps the window until two dumps half a second apart agree: the screen has settled.
  xvfb-run -a -s "-screen 0 ${size}x24" bash -c '
    "$0" --data "$1" --prefs "$2/window-prefs-$3" --no-audio --size "$3" --scene "$4" --frames 6000 &
    game=$!
    trap "kill $game 2>/dev/null; wait $game 2>/dev/null || true" EXIT
    for i in $(seq 100); do
      xwininfo -name Soarloop >/dev/null 2>&1 && break
      sleep 0.1
    done
    xwd -name Soarloop -silent > "$2/last.xwd"
    for i in $(seq 40); do
      sleep 0.5
      xwd -name Soarloop -silent > "$2/window-$3.xwd"
      cmp -s "$2/last.xwd" "$2/window-$3.xwd" && exit 0
      mv "$2/window-$3.xwd" "$2/last.xwd"
    done
    echo "the window never settled" >&2
    exit 1' "$game" "$data" "$work" "$size" "$scene"
  echo -n "$size: "
  python3 "$here/xwd_compare.py" "$work/window-$size.xwd" "$work/headless-$size.png" || failed=1
done
[ "$failed" -eq 0 ] || { echo "a headless screenshot is not what the window shows"; exit 1; }
