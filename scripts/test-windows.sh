#!/usr/bin/env bash
# The Windows part of the tests: cross-builds everything (scripts/
# build-windows.sh), then runs the tests under Wine in a fresh Wine prefix
# and on an X server of its own (Xvfb), all in a private network namespace
# with only loopback (as the Linux tests that use the network run), so that
# the fixed port 3333 is free and nothing outside is reached.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
dir=build/windows

if [ "${1:-}" != --in-private-network ]; then
  echo "== Windows build"
  scripts/build-windows.sh "$dir"
  exec unshare -rn "$0" --in-private-network
fi

ip link set lo up
HEXMARCH_WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/hexmarch-wine.XXXXXX")
export HEXMARCH_WINEPREFIX
# The windows' tests need an X server for Wine: one of the run's own.
display=$((200 + $$ % 700))
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$display"
end_wine() {
  WINEPREFIX=$HEXMARCH_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
  rm -rf "$HEXMARCH_WINEPREFIX"
  kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null || true
}
trap end_wine EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
# One Wine server for the whole run, instead of one per test started.
WINEPREFIX=$HEXMARCH_WINEPREFIX wineserver -p
cmake/wine-run.sh --prepare

echo "== Windows tests under Wine"
ctest --test-dir "$dir" --output-on-failure -j "${HEXMARCH_TEST_JOBS:-$(nproc)}"

# The Windows programs beside the Linux ones (tests/look/windows_programs_test.cpp),
# when the Linux build is there.
if [ -x build/release/tests/test_look ]; then
  echo "== Windows programs with the Linux ones"
  HEXMARCH_WINDOWS_BUILD=$(realpath "$dir") ctest --test-dir build/release --output-on-failure -j 3 -R '^Windows_programs\.'
else
  echo "== no Linux build (build/release): the Windows programs with the Linux ones left out"
fi

