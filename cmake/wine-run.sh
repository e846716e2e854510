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
      wineboot -i >/dev/null 2>&1
      touch "$prefix/.ready"
    fi
  ) 9>"$prefix/.lock"
fi
[ "${1:-}" = --prepare ] && exit 0
exec wine "$@"
