#!/usr/bin/env bash
# The committed content is exactly what its generators make: sounds, sprite sheets, the tile table and
# the chunk files. A change to a generator without regenerating (or a hand edit of generated data) fails.
set -euo pipefail
audiogen="$1"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tests/require.sh"
require python3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
stale=0
same() {  # same GENERATED COMMITTED
  if ! cmp -s "$1" "$2"; then
    echo "out of date: ${2#$root/} (regenerate it with its tool)"
    stale=1
  fi
}

"$audiogen" "$work/audio" >/dev/null
while IFS= read -r -d '' wav; do
  same "$wav" "$root/data/${wav#$work/audio/}"
done < <(find "$work/audio" -name '*.wav' -print0)

# Every committed sheet has its generator; tiles.txt comes with the tile table below.
for committed in "$root"/data/sprites/*.txt; do
  sheet="$(basename "$committed" .txt)"
  [ "$sheet" = tiles ] && continue
  if [ ! -f "$root/tools/sprites/make_$sheet.py" ]; then
    echo "no generator for data/sprites/$sheet.txt"
    stale=1
    continue
  fi
  python3 "$root/tools/sprites/make_$sheet.py" "$work/$sheet.txt" >/dev/null
  same "$work/$sheet.txt" "$committed"
done
python3 "$root/tools/sprites/make_tiles.py" "$work/tiles.txt" "$work/tiles.json" >/dev/null
same "$work/tiles.txt" "$root/data/sprites/tiles.txt"
same "$work/tiles.json" "$root/data/templates/tiles.json"

python3 "$root/tools/chunks/build_chunks.py" --out "$work/chunks" >/dev/null
same "$work/chunks/chunks.xml" "$root/data/levels/chunks/chunks.xml"
same "$work/chunks/first.xml" "$root/data/levels/chunks/first.xml"

[ "$stale" -eq 0 ] && echo "all generated content is up to date"
exit "$stale"
