#!/usr/bin/env bash
# scripts/play configures the release tree only when it has none (no build.ninja or no CMakeCache.txt):
# in a configured tree ninja runs CMake again by itself when a CMake file changed. Run in a copy of
# the script's folder with stand-ins for CMake, the set-up and the sample data; the stand-in build
# makes a program that ends at once.
#   test_play_configure.sh PLAY_SCRIPT
set -euo pipefail
play="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# On the error output: a failure inside $(start) would otherwise end up in the captured calls, and
# set -e would end the test without a word.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir -p "$work/scripts" "$work/bin"
cp "$play" "$work/scripts/play"
printf '#!/bin/sh\nexit 0\n' >"$work/scripts/setup"
printf '#!/bin/sh\nmkdir -p "$2"\n' >"$work/scripts/sample-data"
cat >"$work/bin/cmake" <<'CMAKE'
#!/usr/bin/env bash
set -e
if [ "$1" = --build ]; then
  echo build >>"$CMAKE_CALLS"
  mkdir -p build/release/programs
  printf '#!/bin/sh\nexit 0\n' >build/release/programs/KuvWinGL
  chmod +x build/release/programs/KuvWinGL
  : >build/release/programs/libsfx.so
  exit 0
fi
echo configure >>"$CMAKE_CALLS"
mkdir -p build/release
: >build/release/CMakeCache.txt
: >build/release/build.ninja
CMAKE
chmod +x "$work/scripts/setup" "$work/scripts/sample-data" "$work/bin/cmake"
export CMAKE_CALLS="$work/calls"

# Starts the game once; the calls CMake got.
start() {
  : >"$CMAKE_CALLS"
  PATH="$work/bin:$PATH" "$work/scripts/play" >/dev/null || fail "scripts/play ended with $?"
  tr '\n' ' ' <"$CMAKE_CALLS"
}

expect() {
  local calls
  calls="$(start)"
  [ "$calls" = "$1" ] || fail "$2 (CMake was called for: $calls)"
}
expect "configure build " "a new tree is configured, then built"
expect "build " "a configured tree is only built"
rm "$work/build/release/build.ninja"
expect "configure build " "a tree without build.ninja is configured again"
rm "$work/build/release/CMakeCache.txt"
expect "configure build " "a tree without its cache is configured again"
expect "build " "and then only built"
echo "ok: scripts/play configures only a new tree"
