#!/usr/bin/env bash
# Checks that sound really plays: OpenAL Soft's wave writer records the game's whole mix to a file.
# With the music off the bird sleeping makes no sound; taking off plays the pad's sound.
set -euo pipefail
game="$1"
data="$2"
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
require python3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

run() {  # run NAME INPUT [LAST FRAME [GAME OPTION...]]
  printf 'drivers=wave\n[wave]\nfile=%s\n' "$work/$1.wav" > "$work/$1.conf"
  printf '%b' "$2" > "$work/$1.txt"
  # With a sound device a headless run keeps to real time: 90 frames are a second and a half.
  printf '%s quit\n' "${3:-90}" >> "$work/$1.txt"
  local name="$1"
  shift $(($# < 3 ? $# : 3))
  ALSOFT_CONF="$work/$name.conf" "$game" --headless --audio --data "$data" --prefs "$work/prefs-$name" \
    --scene Level --input "$work/$name.txt" --seed 3 "$@" >/dev/null 2>&1
}

loudness() {
  python3 - "$1" <<'PY'
import array, struct, sys
data = open(sys.argv[1], 'rb').read()
pos, bits, fmt, samples = 12, 16, 1, b''
while pos + 8 <= len(data):
    tag, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
    body = data[pos + 8:pos + 8 + size]
    if tag == b'fmt ':
        fmt, bits = struct.unpack('<H', body[:2])[0], struct.unpack('<H', body[14:16])[0]
        if fmt == 0xFFFE:
            fmt = struct.unpack('<H', body[24:26])[0]
    elif tag == b'data':
        samples = body
    pos += 8 + size + (size & 1)
if fmt == 3 and bits == 32:
    values = [abs(v) * 32767 for v in array.array('f', samples[:len(samples) // 4 * 4])]
elif bits == 16:
    values = [abs(v) for v in array.array('h', samples[:len(samples) // 2 * 2])]
elif bits == 8:
    values = [abs(b - 128) * 256 for b in samples]
else:
    sys.exit('unsupported sample format')
print(max(values, default=0))
PY
}

read_wav() {  # the python lines that read $1 into v (-1..1), rate and ch
  cat <<'PY'
import array, json, math, struct, sys
data = open(sys.argv[1], 'rb').read()
pos, fmt, bits, ch, rate, samples = 12, 1, 16, 1, 44100, b''
while pos + 8 <= len(data):
    tag, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
    body = data[pos + 8:pos + 8 + size]
    if tag == b'fmt ':
        fmt, ch, rate = struct.unpack('<HHI', body[:8])
        bits = struct.unpack('<H', body[14:16])[0]
        if fmt == 0xFFFE:
            fmt = struct.unpack('<H', body[24:26])[0]
    elif tag == b'data':
        samples = body
    pos += 8 + size + (size & 1)
if fmt == 3 and bits == 32:
    v = array.array('f', samples[:len(samples) // 4 * 4])
elif bits == 16:
    v = [x / 32768 for x in array.array('h', samples[:len(samples) // 2 * 2])]
else:
    sys.exit('unsupported sample format')
clipped = sum(1 for x in v if abs(x) >= 0.999)
def rms(a):
    return 20 * math.log10(max(math.sqrt(sum(x * x for x in a) / max(len(a), 1)), 1e-9))
PY
}

# The music off, so that the take-off is heard against silence.
for n in quiet takeoff crash; do mkdir -p "$work/prefs-$n"; printf '{"musicEnabled": "false"}' > "$work/prefs-$n/prefs.json"; done
run quiet ''
run takeoff '30 key down Right\n40 key up Right\n'
quiet=$(loudness "$work/quiet.wav")
loud=$(loudness "$work/takeoff.wav")
echo "peak without input: $quiet, peak with a take-off: $loud"
python3 -c "import sys; q, l = float('$quiet'), float('$loud'); sys.exit(0 if l > 0 and l > 20 * max(q, 1) else 1)" \
  || { echo "the take-off made no sound"; exit 1; }

# The mix over a run: a take-off among waking doves, quick changes of direction and the crash.
# No sample may reach full scale; the music alone (the bird asleep) and the loudest tenth of a
# second of effects keep a window between them. The opening room's wind gives the untaught bird a few
# tries before it lands, so the run lasts 12 s.
taps='30 key down Right\n33 key up Right\n'
for f in 40 45 50 55 60 65 70 75 80 85 90 95 100; do taps+="$f key tap $([ $((f % 10)) = 0 ] && echo Left || echo Right)\n"; done
run mix "$taps" 720
python3 - "$work/mix.wav" <<PY || exit 1
$(read_wav)
win = int(rate * ch * 0.1)
tenths = [rms(v[i:i + win]) for i in range(0, len(v) - win + 1, win)]
# Until frame 30 (half a second) only the music plays.
music = max(tenths[1:4])
loudest = max(tenths)
print(f'clipped samples: {clipped}, music {music:.1f} dBFS rms, loudest tenth {loudest:.1f} dBFS rms, '
      f'effects over music {loudest - music:.1f} dB')
ok = clipped == 0 and -34 < music < -16 and 3 <= loudest - music <= 12
sys.exit(0 if ok else 1)
PY

# The same run with the music off: the crash is the loudest moment of it. The trace gives the take-off
# and the crash in scene time; the take-off's sound, the first heard, lines the recording up with it.
run crash "$taps" 720 --trace "$work/crash.jsonl"
python3 - "$work/crash.wav" "$work/crash.jsonl" <<PY || exit 1
$(read_wav)
steps = [json.loads(line) for line in open(sys.argv[2]) if line.strip()]
def first(state):
    return next((s['time'] for s in steps if s['state'] == state), None)
took_off, crashed = first('Flying'), first('Awaking')
if took_off is None or crashed is None:
    sys.exit('the run did not take off and crash')
frames = [v[i:i + ch] for i in range(0, len(v) - ch + 1, ch)]
mono = [max(abs(x) for x in f) for f in frames]
onset = next((i for i, x in enumerate(mono) if x > 0.01), None)
if onset is None:
    sys.exit('the run made no sound')
at = onset / rate - took_off + crashed   # the crash, in seconds of the recording
win, hop = int(rate * 0.1), int(rate * 0.01)
def tenth(i):
    return rms([x for f in frames[i:i + win] for x in f])
starts = range(0, len(frames) - win + 1, hop)
# The line-up holds to a tenth or two of a second (frames keep to real time only on the whole), so the
# hit's tenths are looked for around the crash, and the rest of the run is what lies clear of them.
crash = max(tenth(i) for i in starts if at - 0.2 <= i / rate <= at + 0.4)
rest = max((tenth(i) for i in starts if i / rate + 0.1 < at - 0.3 or i / rate > at + 0.7), default=-200)
print(f'clipped samples: {clipped}, crash at {at:.2f} s: loudest tenth {crash:.1f} dBFS rms, '
      f'loudest tenth of the rest {rest:.1f} dBFS rms')
sys.exit(0 if clipped == 0 and crash > rest else 1)
PY
