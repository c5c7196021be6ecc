#!/usr/bin/env bash
# The Debian package, unpacked into a throw-away root, holds a game that starts and finds its own data
# with no flags, a valid desktop entry and icons, man pages that render cleanly and a hardened unit.
# It runs when scripts/package.sh has built a package at least as new as the game's binary.
set -uo pipefail
packages="$1"
binary="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
deb="$(ls "$packages"/soarloop_*.deb 2>/dev/null | head -n 1)"
if [ -z "$deb" ]; then
  echo "skipped: no package in $packages (scripts/package.sh builds it)"
  exit 77
fi
if [ "$binary" -nt "$deb" ]; then
  echo "skipped: $deb is older than the game's binary (scripts/package.sh rebuilds it)"
  exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
ok() { echo "ok: $*"; }

root="$work/root"
dpkg -x "$deb" "$root" || { echo "FAIL: dpkg -x $deb"; exit 1; }
mkdir -p "$work/control" && dpkg-deb -e "$deb" "$work/control"

for f in usr/games/soarloop usr/sbin/soarloop-scores usr/share/soarloop/data/settings.json \
         usr/share/soarloop/data/sprites/player.txt usr/share/applications/soarloop.desktop \
         usr/lib/systemd/system/soarloop-scores.service usr/share/man/man6/soarloop.6.gz \
         usr/share/man/man8/soarloop-scores.8.gz usr/share/doc/soarloop/copyright \
         usr/share/doc/soarloop/changelog.gz; do
  [ -e "$root/$f" ] || fail "the package has no /$f"
done
for s in postinst prerm postrm; do
  [ -x "$work/control/$s" ] || { fail "the package has no $s"; continue; }
  out="$(sh -n "$work/control/$s" 2>&1)" || fail "$s does not parse: $out"
done

# Dependencies are computed from the binaries' libraries, plus what the maintainer scripts use.
depends="$(dpkg-deb -f "$deb" Depends)"
for d in libsdl2 libopenal libcurl libsqlite3 libpq adduser; do
  grep -q "$d" <<<"$depends" || fail "Depends lacks $d: $depends"
done

# The installed game runs from its own files: no --data, no SOARLOOP_DATA, a fresh home.
game="$root/usr/games/soarloop"
version="$(dpkg-deb -f "$deb" Version)"
out="$("$game" --version 2>&1)"
[ "$out" = "soarloop $version" ] && ok "--version says $out" || fail "--version said '$out', the package is $version"
mkdir -p "$work/home" "$work/run"
run() { (cd "$work/run" && env -u SOARLOOP_DATA HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" "$@"); }
if out="$(run "$game" --headless --frames 120 --scene Level --screenshot "$work/shot.png" 2>&1)"; then
  colours="$(python3 "$here/png_colours.py" "$work/shot.png" | cut -d' ' -f3)"
  [ "${colours:-0}" -ge 3 ] && ok "a headless level ran and drew $colours shades" \
    || fail "the headless level drew a flat screen ($colours colours)"
else
  fail "the headless level failed: $out"
fi
# Without the installed data it must fail, not fall back to the tree the package was built from.
mv "$root/usr/share/soarloop/data" "$work/data.away"
out="$(run "$game" --headless --frames 2 --scene Level 2>&1)"; status=$?
mv "$work/data.away" "$root/usr/share/soarloop/data"
[ "$status" -eq 1 ] && grep -q "data folder not found" <<<"$out" \
  && ok "with the data moved away the game says so" \
  || fail "with the data moved away the game said (status $status): $out"
# The server finds the game's settings the same way; an unwritable database is its next complaint.
out="$(run "$root/usr/sbin/soarloop-scores" --listen 127.0.0.1:0 --db "$work/none/scores.db" 2>&1)"; status=$?
[ "$status" -eq 1 ] && grep -q "cannot open the database" <<<"$out" \
  && ok "the installed server reads the installed settings" \
  || fail "the installed server said (status $status): $out"

# The desktop entry validates and names an icon that exists at every size, in the four shades.
desktop="$root/usr/share/applications/soarloop.desktop"
if out="$(desktop-file-validate "$desktop" 2>&1)" && [ -z "$out" ]; then ok "desktop-file-validate"; else fail "desktop-file-validate: $out"; fi
icon="$(sed -n 's/^Icon=//p' "$desktop")"
for size in 16 32 48 64 128 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  [ -f "$png" ] || { fail "no ${size}x${size} icon"; continue; }
  out="$(python3 "$here/icon_check.py" "$png" "$size" 2>&1)" && ok "icon $size: $out" || fail "icon $size: $out"
done

# Man pages render with no warnings, through groff and through man itself.
for page in man6/soarloop.6.gz man8/soarloop-scores.8.gz; do
  file="$root/usr/share/man/$page"
  warnings="$(zcat "$file" | groff -man -Tutf8 -ww -z 2>&1)"
  [ -z "$warnings" ] || fail "$page: groff warns: $warnings"
  name="$(basename "$page" .gz)"; name="${name%.*}"
  rendered="$(MANPAGER=cat PAGER=cat MANWIDTH=80 man -l "$file" 2>&1)"
  grep -q "^NAME" <<<"$rendered" && grep -q "$name" <<<"$rendered" && [ -z "$warnings" ] \
    && ok "$page renders" || fail "$page: man -l gave: ${rendered:0:200}"
done

# The unit runs the server as its own user, hardened, on loopback, with a place for its database.
unit="$root/usr/lib/systemd/system/soarloop-scores.service"
for line in User=soarloop-scores NoNewPrivileges=yes ProtectSystem=strict ProtectHome=yes PrivateTmp=yes \
            ReadWritePaths=/var/lib/soarloop-scores; do
  grep -qx "$line" "$unit" || fail "the unit lacks $line"
done
grep -q "^ExecStart=/usr/sbin/soarloop-scores --listen 127\.0\.0\.1:" "$unit" || fail "the unit does not listen on loopback"
grep -q -- "--db /var/lib/soarloop-scores/" "$unit" || fail "the unit keeps its database outside its state folder"
sed -e ':a' -e '/\\$/{N;s/\\\n//;ba' -e '}' "$work/control/postinst" | grep -q "adduser --system .* soarloop-scores$" \
  || fail "postinst does not make the soarloop-scores user"
if command -v systemd-analyze >/dev/null; then
  # A copy whose ExecStart names the unpacked binary; its man page is checked above, not in the system.
  mkdir -p "$work/units"
  sed "s|^ExecStart=/|ExecStart=$root/|" "$unit" >"$work/units/soarloop-scores.service"
  if out="$(systemd-analyze verify --man=no "$work/units/soarloop-scores.service" 2>&1)" && [ -z "$out" ]; then
    ok "systemd-analyze verify"
  else
    fail "systemd-analyze verify: $out"
  fi
  # The hardening as systemd itself scores it: 0.0 is locked down, 10.0 fully exposed (the threshold is
  # in tenths).
  if out="$(systemd-analyze security --offline=yes --threshold=30 "$work/units/soarloop-scores.service" 2>&1)"; then
    ok "systemd-analyze security: $(grep -o 'Overall exposure level.*' <<<"$out")"
  else
    fail "systemd-analyze security rates the unit above 3.0: $(grep -o 'Overall exposure level.*' <<<"$out")"
  fi
else
  echo "skipped part: no systemd-analyze here, the unit is checked by its lines only"
fi

[ "$failed" -eq 0 ] && echo "the package installs and works"
exit "$failed"
