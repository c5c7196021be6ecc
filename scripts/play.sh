#!/usr/bin/env bash
# Installs what is missing, builds the game alone (the tests and benchmarks wait for scripts/test.sh),
# and starts it. Extra arguments go to the game.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
echo "Building the game…" >&2
# The build's own progress goes to the terminal, so a first build of a few minutes is seen moving.
"$root/scripts/build.sh" --target soarloop >&2
exec "${SOARLOOP_BUILD_DIR:-$root/build}/src/soarloop" --data "$root/data" "$@"
