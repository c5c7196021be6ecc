# Sourced by the window tests: the tools they need, a scratch folder $work, and a check that a
# screenshot shows a drawn screen.
source "$here/require.sh"
require xvfb-run Xvfb xauth python3
# A windowed run loads the system's GL driver, which unloads at exit with a few allocations unfreed;
# LeakSanitizer cannot name an unloaded library, so no suppression can match them. The headless tests
# check the same game code for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

check_shot() {  # check_shot PNG WHAT: window-sized, and more than a flat colour
  local w h colours
  read -r w h colours < <(python3 "$here/png_colours.py" "$1")
  echo "$2: ${w}x${h}, ${colours} colours"
  [ "$w" -ge 1200 ] && [ "$h" -ge 700 ] || { echo "$2: unexpected size"; exit 1; }
  [ "$colours" -ge 4 ] || { echo "$2 shows almost nothing"; exit 1; }
}
