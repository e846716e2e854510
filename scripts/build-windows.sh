#!/usr/bin/env bash
# Cross-builds the Windows programs (static .exe files that need no DLLs)
# and the tests, and packs the programs with a short readme into the
# Windows downloads: build-windows.sh [DIR] (default build/windows) makes
# DIR/hexmarch-windows.zip and the installer DIR/hexmarch-setup.exe.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$(realpath -m "${1:-$top/build/windows}")
# Optimised as the Linux build, without debug information: the programs
# ship stripped and the tests under Wine print no stacks, and leaving it out
# makes the static links about a third quicker.
"$top/scripts/build.sh" "$dir" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DHEXMARCH_WERROR=ON

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/hexmarch"
for program in "$dir"/server/hexmarch-server.exe "$dir"/server/hexmarch-server.com "$dir"/client/hexmarch.exe "$dir"/bot/hexmarch-bot.exe; do
  [ -f "$program" ] && cp "$program" "$stage/hexmarch/"
done
x86_64-w64-mingw32-strip "$stage"/hexmarch/*
# Windows readers expect CR LF line ends.
sed 's/$/\r/' "$top/scripts/windows-readme.txt" > "$stage/hexmarch/README.txt"
rm -f "$dir/hexmarch-windows.zip"
(cd "$stage" && zip -q -r -9 "$dir/hexmarch-windows.zip" hexmarch)
echo "$dir/hexmarch-windows.zip"

# The installer of the same files. Its version and the server's port come
# from their one home each.
version=$(sed -n 's/^project(hexmarch VERSION \([0-9.]*\) .*/\1/p' "$top/CMakeLists.txt")
port=$(sed -n 's/.*game_port = \([0-9]*\);.*/\1/p' "$top/protocol/words.h")
cp "$dir/gui/win32/hexmarch.ico" "$stage/"
makensis -V2 -DVERSION="$version" -DPORT="$port" -DSTAGE="$stage/hexmarch" -DOUTFILE="$dir/hexmarch-setup.exe" \
  "$top/scripts/windows-installer.nsi"
echo "$dir/hexmarch-setup.exe"
