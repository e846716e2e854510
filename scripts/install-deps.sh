#!/usr/bin/env bash
# Installs the Debian packages of the lists given that are missing; without a
# list, those of building and playing (packages-play.txt) and of testing
# (packages.txt). With --missing it only prints them, one a line.
#   install-deps.sh [--missing] [LIST...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
only_print=false
if [ "${1:-}" = "--missing" ]; then only_print=true; shift; fi
lists=("$@")
[ ${#lists[@]} -gt 0 ] || lists=("$here/packages-play.txt" "$here/packages.txt")
missing=()
for list in "${lists[@]}"; do
  while read -r package; do
    case "$package" in ''|'#'*) continue ;; esac
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done < "$list"
done
if $only_print; then
  [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}"
  exit 0
fi
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
