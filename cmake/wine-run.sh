#!/usr/bin/env bash
# Runs a Windows program under Wine: wine-run.sh PROGRAM.exe [ARGS...]
# (CTest's emulator for the Windows build). With --prepare it only makes
# the prefix. The Wine prefix is HEXMARCH_WINEPREFIX, or one of this user's
# under the temporary directory; it is made on first use, once however many
# runs start together. Wine's own diagnostics are off.
set -euo pipefail
prefix=${HEXMARCH_WINEPREFIX:-${TMPDIR:-/tmp}/hexmarch-wine-$(id -u)}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/.ready" ]; then
  mkdir -p "$prefix"
  (
    flock 9
    if [ ! -f "$prefix/.ready" ]; then
      # wineboot returns while the processes it started (the services, the
      # desktop) still write the new prefix, and its registry reaches the
      # files only when the Wine server ends. A program started meanwhile
      # could find half a prefix and die without a word, so the preparation
      # waits for the server to end: nothing else runs in this prefix yet.
      wineboot -i >/dev/null 2>&1
      timeout 120 wineserver -w
      [ -f "$prefix/system.reg" ] && [ -f "$prefix/user.reg" ] || { echo "wine-run.sh: Wine made no prefix in $prefix" >&2; exit 1; }
      touch "$prefix/.ready"
    fi
  ) 9>"$prefix/.lock"
fi
[ "${1:-}" = --prepare ] && exit 0
exec wine "$@"
