#!/usr/bin/env bash
# Checks that sound really plays: OpenAL Soft's wave writer records the game's whole mix to a file.
# The bird sleeping makes no sound; taking off plays the pad's sound.
set -euo pipefail
game="$1"
data="$2"
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
require python3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

run() {  # run NAME INPUT
  printf 'drivers=wave\n[wave]\nfile=%s\n' "$work/$1.wav" > "$work/$1.conf"
  printf '%b' "$2" > "$work/$1.txt"
  # With a sound device a headless run keeps to real time: 90 frames are a second and a half.
  printf '90 quit\n' >> "$work/$1.txt"
  ALSOFT_CONF="$work/$1.conf" "$game" --headless --audio --data "$data" --prefs "$work/prefs-$1" \
    --scene Level --input "$work/$1.txt" --seed 3 >/dev/null 2>&1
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

run quiet ''
run takeoff '30 key down Right\n40 key up Right\n'
quiet=$(loudness "$work/quiet.wav")
loud=$(loudness "$work/takeoff.wav")
echo "peak without input: $quiet, peak with a take-off: $loud"
python3 -c "import sys; q, l = float('$quiet'), float('$loud'); sys.exit(0 if l > 0 and l > 20 * max(q, 1) else 1)" \
  || { echo "the take-off made no sound"; exit 1; }
