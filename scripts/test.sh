#!/usr/bin/env bash
# Installs what is missing, builds, packages, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh" --test
"$root/scripts/build.sh"
# The package test checks the .deb this builds; it costs a few seconds over the build.
"$root/scripts/package.sh"
build="${SOARLOOP_BUILD_DIR:-$root/build}"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
