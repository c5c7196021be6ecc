# Sourced by the script tests: a tool that is missing fails the test by name, so no area of the suite
# can drop out unnoticed.
require() {  # require TOOL...
  local tool missing=0
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$tool not found: this test needs it (scripts/deps.sh --test installs it)" >&2
      missing=1
    fi
  done
  [ "$missing" -eq 0 ] || exit 1
}
