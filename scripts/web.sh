#!/usr/bin/env bash
# The game as a web page.
#   scripts/web.sh build   installs emscripten, builds SDL2, Box2D, pugixml and nlohmann-json from Debian's sources for
#                          it, then the page, in build-web/ (or $SOARLOOP_WEB_BUILD_DIR): build-web/site/
#   scripts/web.sh serve   builds, then serves the page on http://127.0.0.1:8080/ (or $SOARLOOP_WEB_LISTEN)
#                          with the high-score server behind the same origin; Ctrl+C stops both
# CMAKE_BUILD_PARALLEL_LEVEL caps the parallel jobs (default: every core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${SOARLOOP_WEB_BUILD_DIR:-$root/build-web}"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
usage() { sed -n '2,7s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

deps() {
  local missing=()
  for p in emscripten node-acorn dpkg-dev cmake ninja-build libstb-dev python3; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Debian's sources of the libraries, fetched once; the source lines are switched on only for that.
src_list=/etc/apt/sources.list.d/soarloop-web-src.sources
restore_sources() {
  [ -e "$src_list" ] || return 0
  as_root rm -f "$src_list"
  as_root apt-get update -qq || true
}
sources() {
  local src="$out/src"
  [ -f "$src/fetched" ] && return
  # A failed or interrupted fetch leaves neither the source lines on nor a half-unpacked tree behind.
  trap restore_sources EXIT
  trap 'exit 130' INT TERM
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | as_root tee "$src_list" >/dev/null
  as_root apt-get update -qq
  rm -rf "$src.part"
  mkdir -p "$src.part"
  (cd "$src.part" && apt-get source -qq libsdl2 box2d pugixml nlohmann-json3)
  restore_sources
  trap - EXIT INT TERM
  rm -rf "$src"
  mv "$src.part" "$src"
  touch "$src/fetched"
}

# One library from its source folder into the prefix, with emscripten's CMake wrapper.
library() {
  local name="$1" dir="$2"; shift 2
  [ -f "$out/deps/$name.done" ] && return
  emcmake cmake -S "$dir" -B "$out/deps/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$out/deps/prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$out/deps/$name" --parallel "$jobs"
  cmake --install "$out/deps/$name" >/dev/null
  touch "$out/deps/$name.done"
}

build() {
  deps
  # The node on PATH may not be Debian's, which alone looks in Debian's module folder.
  export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
  sources
  local src="$out/src"
  library sdl2 "$(ls -d "$src"/libsdl2-*/ | head -1)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
  library box2d "$(ls -d "$src"/box2d-*/ | head -1)" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF \
    -DBOX2D_BUILD_DOCS=OFF
  library pugixml "$(ls -d "$src"/pugixml-*/ | head -1)" -DPUGIXML_BUILD_TESTS=OFF
  # nlohmann-json is headers alone: its single header, straight from the source package.
  mkdir -p "$out/deps/prefix/include"
  rm -rf "$out/deps/prefix/include/nlohmann"
  cp -r "$(ls -d "$src"/nlohmann-json3-*/ | head -1)single_include/nlohmann" "$out/deps/prefix/include/"
  emcmake cmake -S "$root" -B "$out/game" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$out/deps/prefix" -DCMAKE_FIND_ROOT_PATH="$out/deps/prefix" >/dev/null
  cmake --build "$out/game" --parallel "$jobs"
  mkdir -p "$out/site"
  cp "$out/game/src/index."{html,js,wasm,data} "$out/site/"
  echo "web build: $out/site ($(du -cb "$out/site"/index.* | tail -1 | cut -f1) bytes)"
}

serve() {
  build
  # Of the native build only the score server is needed.
  "$root/scripts/deps.sh"
  "$root/scripts/build.sh" --target soarloop-scores
  local native="${SOARLOOP_BUILD_DIR:-$root/build}"
  local listen="${SOARLOOP_WEB_LISTEN:-127.0.0.1:8080}" said="$out/scores.out"
  # The score server takes a free port and says which; the page reaches it through serve.py.
  "$native/tools/scores/soarloop-scores" --listen 127.0.0.1:0 --db "$out/scores.db" >"$said" 2>&1 &
  local scores_pid=$!
  # The pid goes into the trap now: the function's locals are gone by the time the script exits.
  trap "kill $scores_pid 2>/dev/null || true" EXIT
  local scores="" tries=0
  while [ -z "$scores" ]; do
    scores="$(sed -n 's/.*listening on \([^ /]*\).*/\1/p' "$said" | head -1)"
    if [ -z "$scores" ] && { ! kill -0 "$scores_pid" 2>/dev/null || [ "$tries" -ge 100 ]; }; then
      echo "scripts/web.sh: the score server did not start:" >&2
      cat "$said" >&2
      exit 1
    fi
    tries=$((tries + 1))
    sleep 0.1
  done
  echo "score server on $scores"
  python3 "$root/web/serve.py" "$out/site" --scores "$scores" --listen "$listen"
}

case "${1:-}" in
  build) build ;;
  serve) serve ;;
  -h|--help) usage ;;
  *) usage >&2; exit 2 ;;
esac
