#!/usr/bin/env bash
# The title screen and the credits in a real window under a virtual X server: both draw a full screen.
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
for scene in TitleScreen Credits; do
  shot="$work/$scene.png"
  xvfb-run -a -s "-screen 0 1280x720x24" \
    "$game" --data "$data" --prefs "$work/prefs" --no-audio --scene "$scene" --frames 90 --screenshot "$shot@60"
  read -r w h colours < <(python3 "$here/png_colours.py" "$shot")
  echo "$scene window screenshot: ${w}x${h}, ${colours} colours"
  [ "$w" -ge 1200 ] && [ "$h" -ge 700 ] || { echo "unexpected size"; exit 1; }
  [ "$colours" -ge 4 ] || { echo "the $scene window shows almost nothing"; exit 1; }
  if [ -n "${SOARLOOP_SHOTS:-}" ]; then cp "$shot" "$SOARLOOP_SHOTS/"; fi
done
