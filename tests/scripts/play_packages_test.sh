#!/usr/bin/env bash
# play.sh installs only what building and playing need: play_packages_test.sh SCRIPTS_DIR
set -euo pipefail
scripts=$1
fail() { echo "play packages: $1" >&2; exit 1; }
names() { grep -v -e '^#' -e '^$' "$1" | sort; }
play=$(names "$scripts/packages-play.txt")
tests=$(names "$scripts/packages.txt")
# One home for each package.
both=$(comm -12 <(echo "$play") <(echo "$tests"))
[ -z "$both" ] || fail "in both lists: $both"
# What a first game needs is there; the test machinery (Wine, the cross
# compiler, clang, lintian, the X server for screenshots) is not.
for needed in cmake g++ ninja-build qt6-base-dev libasio-dev librsvg2-bin; do
  echo "$play" | grep -qx "$needed" || fail "packages-play.txt lacks $needed"
done
for heavy in wine wine64 g++-mingw-w64-x86-64-posix clang lintian xvfb libgtest-dev libbenchmark-dev; do
  if echo "$play" | grep -qx "$heavy"; then fail "packages-play.txt has $heavy"; fi
  echo "$tests" | grep -qx "$heavy" || fail "packages.txt lacks $heavy"
done
# play.sh asks for that list alone, and builds without the tests.
grep -q '^scripts/install-deps.sh scripts/packages-play.txt$' "$scripts/play.sh" || fail "play.sh installs another list"
grep -q -- '-DHEXMARCH_TESTS=OFF' "$scripts/play.sh" || fail "play.sh builds the tests"
# install-deps.sh reads the list it is given: here everything is installed.
missing=$("$scripts/install-deps.sh" --missing "$scripts/packages-play.txt")
[ -z "$missing" ] || fail "reported as missing on this machine: $missing"
# A list of its own is read alone.
own=$(mktemp)
trap 'rm -f "$own"' EXIT
printf '# a list\nno-such-package-of-hexmarch\n' >"$own"
[ "$("$scripts/install-deps.sh" --missing "$own")" = "no-such-package-of-hexmarch" ] || fail "install-deps.sh read more than its list"
echo "play packages: fine"
