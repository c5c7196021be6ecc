#!/usr/bin/env bash
# Installs what is missing, builds, packages, and runs every test; CTest's summary is the last thing printed.
#   scripts/test.sh             the suite, in build/ (or $SOARLOOP_BUILD_DIR)
#   scripts/test.sh --sanitize  the same suite built with AddressSanitizer, UndefinedBehaviorSanitizer
#                               and LeakSanitizer, in build-asan/; the first fault stops its test
#   scripts/test.sh --web       also installs Chromium and builds the web version (scripts/web.sh build, slow),
#                               so the suite plays the page in headless Chromium
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL cap the parallel jobs (default: every core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() { sed -n '2,8s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }
sanitize=0
web=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    --web) web=1 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "scripts/test.sh: unknown option '$arg'" >&2; usage >&2; exit 2 ;;
  esac
done

"$root/scripts/deps.sh" --test
if [ "$web" -eq 1 ]; then
  "$root/scripts/deps.sh" --web
  "$root/scripts/web.sh" build
fi

if [ "$sanitize" -eq 1 ]; then
  build="$root/build-asan"
  flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
  # Configured every time, so the flags hold even in a folder configured by hand.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOARLOOP_BENCH=OFF \
    "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" >/dev/null
  cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
  export ASAN_OPTIONS="halt_on_error=1:print_stacktrace=1:detect_leaks=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
else
  "$root/scripts/build.sh"
  # The package test checks the .deb this builds; it costs a few seconds over the build.
  "$root/scripts/package.sh"
  build="${SOARLOOP_BUILD_DIR:-$root/build}"
fi

cd "$build"
exec ctest --output-on-failure --no-tests=error --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}" --timeout 600
