#!/usr/bin/env bash
# Builds the Debian package from this tree and checks it with lintian:
# build/package/hexmarch_VERSION_ARCH.deb. The build runs on a copy of the
# tree's files (tracked and new, not ignored) under build/package, since
# dpkg-buildpackage writes its results beside the tree it builds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh

out=$top/build/package
version=$(dpkg-parsechangelog -S Version)
project_version=$(sed -n 's/^project(hexmarch VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
if [ "$version" != "$project_version" ]; then
  echo "package.sh: debian/changelog says $version, CMakeLists.txt $project_version" >&2; exit 1
fi
source=$out/hexmarch-$version
rm -rf "$out"
mkdir -p "$source"
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  comm -23 <(git ls-files -co --exclude-standard | sort) <(git ls-files -d | sort) |
    tr '\n' '\0' | tar --null -T - -cf - | tar -xf - -C "$source"
else
  tar --exclude=./build --exclude='./build-*' -cf - . | tar -xf - -C "$source"
fi

echo "== package"
(cd "$source" && dpkg-buildpackage -us -uc -b -j"${HEXMARCH_JOBS:-$(nproc)}" >"$out/build.log" 2>&1) || {
  tail -n 15 "$out/build.log" | cut -c1-300; echo "package.sh: the package build failed (log: $out/build.log)" >&2; exit 1; }
deb=$(ls "$out"/hexmarch_"$version"_*.deb)

# It ships every program and manual page that installing the game puts down.
expected=$(grep -e '^/usr/games/' -e '^/usr/lib/' -e '^/usr/share/man/' -e '^/etc/' tests/scripts/installed-files.txt | sort)
shipped=$(dpkg-deb -c "$deb" | awk '{print substr($6, 2)}' | sed 's/\.gz$//' | sort)
missing=$(comm -23 <(echo "$expected") <(echo "$shipped"))
if [ -n "$missing" ]; then echo "package.sh: the package lacks" $missing >&2; exit 1; fi

echo "== lintian"
# Errors fail; warnings and notes are shown.
lintian --fail-on error --display-info "$deb"
echo "package: $deb"
