#!/usr/bin/env bash
# The Windows part of the tests: cross-builds everything (scripts/
# build-windows.sh), then runs the tests under Wine in a fresh Wine prefix,
# all in a private network namespace with only loopback (as the Linux tests
# that use the network run), so that the fixed port 3333 is free and
# nothing outside is reached.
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
end_wine() {
  WINEPREFIX=$HEXMARCH_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
  rm -rf "$HEXMARCH_WINEPREFIX"
}
trap end_wine EXIT
# One Wine server for the whole run, instead of one per test started.
WINEPREFIX=$HEXMARCH_WINEPREFIX wineserver -p
cmake/wine-run.sh --prepare

echo "== Windows tests under Wine"
ctest --test-dir "$dir" --output-on-failure -j "${HEXMARCH_TEST_JOBS:-$(nproc)}"
