#!/usr/bin/env bash
# Builds everything and runs every test (the installed game's files, desktop
# entries, AppStream data and manual pages among them); builds the tests that
# need no window with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# them again, runs the threaded server and client tests under ThreadSanitizer,
# a short soak of the console server under attack and each fuzz target for
# a few seconds; builds the Debian package and checks it with lintian; then,
# where mingw-w64 and Wine are installed, cross-builds the Windows programs
# and runs their tests under Wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh
jobs=$(nproc)

echo "== build"
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHEXMARCH_WERROR=ON
echo "== tests"
ctest --test-dir build/release --output-on-failure -j "$jobs"

echo "== build with sanitizers"
scripts/build.sh build/sanitize -DCMAKE_BUILD_TYPE=Debug -DHEXMARCH_WERROR=ON \
  -DHEXMARCH_SANITIZE=ON -DHEXMARCH_GUI=OFF -DHEXMARCH_BENCH=OFF
echo "== tests with sanitizers"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

echo "== short soak of the server under AddressSanitizer"
scripts/soak.sh 0.4

echo "== server and client tests with ThreadSanitizer"
scripts/build.sh build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHEXMARCH_WERROR=ON \
  -DHEXMARCH_TSAN=ON -DHEXMARCH_GUI=OFF -DHEXMARCH_BENCH=OFF
ctest --test-dir build/tsan --output-on-failure -j "$jobs"

echo "== fuzz targets"
scripts/fuzz.sh 5

scripts/package.sh

if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then
  scripts/test-windows.sh
else
  echo "== no mingw-w64 or Wine: Windows part left out"
fi
