#!/usr/bin/env bash
# Builds the Debian package into build/packages/ (or $SOARLOOP_BUILD_DIR/packages/).
# --lintian also runs Debian's package checker on it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SOARLOOP_BUILD_DIR:-$root/build}"
lint=0
for a in "$@"; do
  case "$a" in
    --lintian) lint=1 ;;
    -h|--help) echo "usage: scripts/package.sh [--lintian]"; exit 0 ;;
    *) echo "package.sh: unknown option '$a' (usage: scripts/package.sh [--lintian])" >&2; exit 2 ;;
  esac
done

if [ "$lint" -eq 1 ]; then "$root/scripts/deps.sh" --package --lintian; else "$root/scripts/deps.sh" --package; fi
"$root/scripts/build.sh"
rm -f "$build"/packages/soarloop_*.deb
(cd "$build" && cpack -G DEB >/dev/null) || { echo "package.sh: cpack failed (see $build/packages/_CPack_Packages)" >&2; exit 1; }
deb="$(ls "$build"/packages/soarloop_*.deb)"
echo "built $deb"
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Architecture\|Depends\|Installed-Size\): /  \1: /p'
if [ "$lint" -eq 1 ]; then
  lintian --info "$deb" || { echo "package.sh: lintian found errors" >&2; exit 1; }
fi
