#!/usr/bin/env bash
# Configures and builds one build tree: build.sh DIR [cmake options...] [-- targets...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
options=(); targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
  options+=("$1"); shift
done
# HEXMARCH_JOBS caps the compile jobs where several trees build side by side.
jobs=${HEXMARCH_JOBS:-$(nproc)}
cmake -S "$top" -B "$dir" -G Ninja -Wno-dev "${options[@]}" >/dev/null
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
else
  cmake --build "$dir" -j "$jobs"
fi
