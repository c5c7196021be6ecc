#!/usr/bin/env bash
# A run played in a real window, at the window's own frame times, is flown again headless at fixed
# 1/60 s frames: the same flight step for step, and its score verified.
set -euo pipefail
game="$1"
data="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/window_lib.sh"

# A take-off and three nudges: the bird wakes a dove of the opening room and comes down on its floor.
printf '40 key tap Right\n64 key down Right\n70 key up Right\n88 key down Right\n94 key up Right\n112 key down Right\n118 key up Right\n' > "$work/nudges.txt"
xvfb-run -a -s "-screen 0 1280x720x24" \
  "$game" --data "$data" --prefs "$work/prefs" --no-audio --scene Level --frames 900 --input "$work/nudges.txt" \
  --trace "$work/window.jsonl"
[ -f "$work/prefs/best-run.rec" ] || { echo "the window's run kept no recording"; exit 1; }
claimed=$(sed -n 's/^score //p' "$work/prefs/best-run.rec")
echo "the window's run claims $claimed"

verdict=$("$game" replay "$work/prefs/best-run.rec" --verify --data "$data" 2>/dev/null | tail -n 1)
echo "$verdict"
[ "$verdict" = "verified $claimed" ] || { echo "expected: verified $claimed"; exit 1; }

"$game" replay "$work/prefs/best-run.rec" --headless --data "$data" --trace "$work/again.jsonl" >/dev/null 2>&1
python3 - "$work/window.jsonl" "$work/again.jsonl" "$work/prefs/best-run.rec" <<'PY'
import json, sys
window = [json.loads(l) for l in open(sys.argv[1])]
again = [json.loads(l) for l in open(sys.argv[2])]
steps = int([l for l in open(sys.argv[3]) if l.startswith("steps ")][0].split()[1])
# The flight itself, from the pad to the crash; the doves are looked at once a frame, so the score may
# come a step apart at a window's frame times.
keys = ["step", "time", "state", "x", "y", "heading", "vx", "vy", "velocityFactor", "boostVelocity",
        "airFlowAngle", "airFlowCount", "input", "cameraX", "cameraY"]
if len(window) < steps or len(again) < steps:
    sys.exit(f"traces too short: window {len(window)}, replay {len(again)}, recording {steps} steps")
for a, b in zip(window[:steps], again[:steps]):
    for k in keys:
        if a[k] != b[k]:
            sys.exit(f"step {a['step']}: {k} is {a[k]} in the window and {b[k]} flown again")
print(f"{steps} steps flown the same in the window and headless")
PY
