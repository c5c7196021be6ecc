#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, test (--test), package (--package) and
# check the package (--lintian) and play the web build in a browser (--web);
# does nothing when all are there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libbox2d-dev libopenal-dev libpugixml-dev nlohmann-json3-dev
  libcurl4-openssl-dev libstb-dev libcpp-httplib-dev libsqlite3-dev libpq-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
for flag in "$@"; do
  case "$flag" in
    --test) PACKAGES+=(xvfb xauth x11-utils x11-apps python3 postgresql util-linux) ;;
    # what scripts/package.sh needs to build the .deb and its test to check it
    --package) PACKAGES+=(python3 dpkg-dev file gzip desktop-file-utils groff man-db) ;;
    --lintian) PACKAGES+=(lintian) ;;
    # the browser test: Debian's Chromium (the web build's own tools come with scripts/web.sh)
    --web) PACKAGES+=(chromium python3) ;;
    *) echo "usage: deps.sh [--test] [--package] [--lintian] [--web]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Please install as root: apt-get install ${missing[*]}" >&2; exit 1; }
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
