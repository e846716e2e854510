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
# The windows' tests need an X server for Wine: one of the run's own, large
# enough for the window at one and a half times the size. Xvfb
# picks a free display itself and names it on the pipe, so that two runs
# starting together cannot pick the same one.
exec 3< <(Xvfb -displayfd 4 -screen 0 2560x1600x24 -nolisten tcp 4>&1 >/dev/null 2>&1 & echo "pid $!")
read -r _ xvfb <&3
display=
read -r -t 30 display <&3 || true
[ -n "$display" ] || { echo "test-windows.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"
end_wine() {
  WINEPREFIX=$HEXMARCH_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
  rm -rf "$HEXMARCH_WINEPREFIX"
  kill "$xvfb" 2>/dev/null || true
}
trap end_wine EXIT
# The prefix is made before anything else runs in it (cmake/wine-run.sh).
cmake/wine-run.sh --prepare
# One Wine server for the whole run, instead of one per test started.
WINEPREFIX=$HEXMARCH_WINEPREFIX wineserver -p
# Wine's own processes keep the standard error of the program that started
# them: the services and device drivers start with the server's first
# program and stay, the desktop (explorer) starts with the first window and
# stays while any program has one, and it ends a few seconds after the last.
# Had a test started one, CTest would wait for that pipe to close and time
# the test out although it had ended. So they start here, with nothing to
# hold, and a program that stays minimised for the whole run keeps the
# desktop from ending and starting again with a test's window.
WINEPREFIX=$HEXMARCH_WINEPREFIX WINEDEBUG=-all wineboot </dev/null >/dev/null 2>&1
WINEPREFIX=$HEXMARCH_WINEPREFIX WINEDEBUG=-all wine start /min notepad.exe </dev/null >/dev/null 2>&1

echo "== Windows tests under Wine"
ctest --test-dir "$dir" --output-on-failure -j "${HEXMARCH_TEST_JOBS:-$(nproc)}"

# The Windows programs beside the Linux ones (tests/look/windows_programs_test.cpp,
# and on the test internet in tests/net/internet_test.cpp), when the Linux
# build is there.
if [ -x build/release/tests/test_look ]; then
  echo "== Windows programs with the Linux ones"
  HEXMARCH_WINDOWS_BUILD=$(realpath "$dir") ctest --test-dir build/release --output-on-failure -j 3 -R '^Windows_programs\.|^Internet\..*Windows'
else
  echo "== no Linux build (build/release): the Windows programs with the Linux ones left out"
fi

