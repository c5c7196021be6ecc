#!/usr/bin/env bash
# A run played in a real window, at the window's own frame times, is flown again headless at fixed
# 1/60 s frames: the same flight step for step, and its score verified; so is a bot run through the
# chunks with level objects.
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
# same_flight WINDOW_TRACE REPLAY_TRACE RECORDING: the kept run's steps, line for line (score and chunk included)
same_flight() {
  python3 - "$1" "$2" "$3" <<'PY'
import json, sys
runs = []
for line in open(sys.argv[1]):
    if json.loads(line)["step"] == 0 or not runs:
        runs.append([])
    runs[-1].append(line)
again = open(sys.argv[2]).readlines()
steps = int([l for l in open(sys.argv[3]) if l.startswith("steps ")][0].split()[1])
# The kept run is the one whose first steps the replay flies.
window = next((r for r in runs if r[:1] == again[:1] and len(r) >= steps), None)
if window is None or len(again) < steps:
    sys.exit(f"traces too short or unmatched: replay {len(again)}, recording {steps} steps")
for a, b in zip(window[:steps], again[:steps]):
    if a != b:
        sys.exit(f"step {json.loads(a)['step']}: in the window\n{a}flown again\n{b}")
print(f"{steps} steps flown the same in the window and headless")
PY
}
same_flight "$work/window.jsonl" "$work/again.jsonl" "$work/prefs/best-run.rec"

# The bot through the chunks with level objects (moving tiles, a key with its lock and gates,
# switches, following tiles, squash blocks): they act in the physics step, so the window's uneven
# frames change nothing of the flight.
cp -r "$data" "$work/data"
python3 - "$work/data/levels/chunks/chunks.xml" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
kept = []
for m in re.finditer(r'<level [^>]*name="\w+">[\s\S]*?</level>', text):
    body = m.group(0)
    hard = int(re.search(r"<difficulty>(\d+)</difficulty>", body).group(1)) >= 5
    if hard or re.search(r"\b(key|switch|squash_block|following_tile)\b|path=", body):
        kept.append(body)
open(sys.argv[1], "w").write('<?xml version="1.0" encoding="utf-8"?>\n<chunks>\n' + "\n".join(kept) + "\n</chunks>\n")
PY
xvfb-run -a -s "-screen 0 1280x720x24" \
  "$game" --data "$work/data" --prefs "$work/bot" --no-audio --scene Level --autoplay --seed 11 --frames 2500 \
  --trace "$work/bot.jsonl"
[ -f "$work/bot/best-run.rec" ] || { echo "the bot's window run kept no recording"; exit 1; }
claimed=$(sed -n 's/^score //p' "$work/bot/best-run.rec")
verdict=$("$game" replay "$work/bot/best-run.rec" --verify --data "$work/data" 2>/dev/null | tail -n 1)
echo "the bot's window run: $verdict"
[ "$verdict" = "verified $claimed" ] || { echo "expected: verified $claimed"; exit 1; }
"$game" replay "$work/bot/best-run.rec" --headless --data "$work/data" --trace "$work/bot-again.jsonl" >/dev/null 2>&1
python3 - "$work/bot.jsonl" <<'PY'
import json, sys
met = {json.loads(l)["chunk"] for l in open(sys.argv[1])}
objects = met & {"lift_meadow", "key_burrow", "ceiling_guards", "switch_field", "crusher_run", "follow_gap",
                 "gate_tunnel", "lift_cavern", "squash_hall", "switch_tunnel"}
if len(objects) < 2:
    sys.exit(f"the bot met too few object chunks: {sorted(met)}")
print("object chunks met:", ", ".join(sorted(objects)))
PY
same_flight "$work/bot.jsonl" "$work/bot-again.jsonl" "$work/bot/best-run.rec"
