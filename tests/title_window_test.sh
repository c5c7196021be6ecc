#!/usr/bin/env bash
# The title screen and the credits in a real window under a virtual X server: both draw a full screen.
set -euo pipefail
game="$1"
data="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/window_lib.sh"
for scene in TitleScreen Credits; do
  shot="$work/$scene.png"
  xvfb-run -a -s "-screen 0 1280x720x24" \
    "$game" --data "$data" --prefs "$work/prefs" --no-audio --scene "$scene" --frames 90 --screenshot "$shot@60"
  check_shot "$shot" "$scene window screenshot"
  if [ -n "${SOARLOOP_SHOTS:-}" ]; then cp "$shot" "$SOARLOOP_SHOTS/"; fi
done
