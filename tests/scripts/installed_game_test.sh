#!/usr/bin/env bash
# Installs a build tree into a staging directory, as a package build does,
# and checks one thing of what lands there:
#   installed_game_test.sh BUILD_DIR files|desktop|metainfo|manuals|programs|units VERSION
# files: the list of installed files equals tests/scripts/installed-files.txt.
set -euo pipefail
build=$1
check=$2
version=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
cd "$stage"

case "$check" in
  files)
    expected=$(grep -v -e '^#' -e '^$' "$here/installed-files.txt" | sort)
    actual=$(find . ! -type d | sed 's|^\.||' | sort)
    if [ "$expected" != "$actual" ]; then
      echo "installed files differ from $here/installed-files.txt (- expected, + installed):"
      diff -u <(echo "$expected") <(echo "$actual") | tail -n +3
      exit 1
    fi
    # Programs executable by all, everything else plain readable files.
    wrong=$(find usr/games usr/lib/games -type f ! -perm 755; find usr/share etc -type f ! -perm 644)
    if [ -n "$wrong" ]; then echo "wrong modes:"; ls -l $wrong; exit 1; fi
    ;;
  desktop)
    for entry in usr/share/applications/*.desktop; do
      desktop-file-validate "$entry"
      # The program it starts is the installed one.
      program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
      [ -x "$stage$program" ] || { echo "$entry starts $program, which is not installed"; exit 1; }
      icon=$(sed -n 's/^Icon=//p' "$entry")
      [ -f "usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || { echo "$entry: no icon $icon"; exit 1; }
    done
    ;;
  metainfo)
    appstreamcli validate --no-net usr/share/metainfo/*.metainfo.xml
    for desktop_id in $(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' usr/share/metainfo/*.xml); do
      [ -f "usr/share/applications/$desktop_id" ] || { echo "launchable $desktop_id is not installed"; exit 1; }
    done
    ;;
  manuals)
    status=0
    for page in usr/share/man/man6/*.6; do
      warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null)
      if [ -n "$warnings" ]; then echo "$page:"; echo "$warnings"; status=1; fi
    done
    # Every installed program has its page.
    for program in usr/games/*; do
      [ -f "usr/share/man/man6/$(basename "$program").6" ] || { echo "no manual page for $program"; status=1; }
    done
    exit $status
    ;;
  programs)
    # The installed programs start and answer the project's version.
    for program in usr/games/*; do
      for option in --version -v; do
        answer=$("./$program" "$option")
        [ "$answer" = "$(basename "$program") $version" ] || { echo "$program $option: '$answer'"; exit 1; }
      done
    done
    # The console server answers as the server it stands in for, and needs
    # no window toolkit.
    console=usr/lib/games/hexmarch/hexmarch-server-console
    answer=$("./$console" --version)
    [ "$answer" = "hexmarch-server $version" ] || { echo "$console --version: '$answer'"; exit 1; }
    if readelf -d "$console" | grep -i -e 'NEEDED.*qt' -e 'NEEDED.*icu' -e 'NEEDED.*glib'; then
      echo "$console loads a toolkit's libraries"; exit 1
    fi
    # The panel program finds it where it is installed (in a private network,
    # where the game's port is free).
    answer=$(echo status | unshare -rn ./usr/games/hexmarch-server --console)
    case "$answer" in
      "status Stopped players 0 "*) ;;
      *) echo "hexmarch-server --console answered '$answer'"; exit 1 ;;
    esac
    ;;
  units)
    # The service units pass systemd's own checks, with the program's path
    # moved into the staging folder (the check wants it present), and the
    # service's sandbox scores at most 1.5 of 10 ("OK") on systemd's
    # exposure scale.
    units=$(mktemp -d)
    trap 'rm -rf "$stage" "$units"' EXIT
    service=usr/lib/systemd/system/hexmarch-server@.service
    program=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$service")
    [ -x "$stage$program" ] || { echo "$service starts $program, which is not installed"; exit 1; }
    sed "s|^ExecStart=/|ExecStart=$stage/|" "$service" > "$units/hexmarch-server@.service"
    cp usr/lib/systemd/system/hexmarch-server@.socket "$units/"
    systemd-analyze verify --man=no "$units/hexmarch-server@.service" "$units/hexmarch-server@.socket"
    systemd-analyze security --offline=yes --threshold=15 "$units/hexmarch-server@.service" | tail -n 1
    ;;
  *) echo "unknown check $check" >&2; exit 2 ;;
esac
