#!/usr/bin/env bash
# Draws the program icon for Windows from its SVG: make-icon.sh SVG OUT.ico
# SIZE... gives one picture of each size, kept as PNG inside the icon file
# (which Windows and Wine read from Vista's format on).
set -euo pipefail
svg=$1 out=$2; shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Little-endian fields of the icon's directory.
u8() { printf "\\x$(printf %02x "$1")"; }
u16() { u8 $(($1 & 255)); u8 $(($1 >> 8 & 255)); }
u32() { u16 $(($1 & 65535)); u16 $(($1 >> 16 & 65535)); }

offset=$((6 + 16 * $#))
{
  u16 0; u16 1; u16 $#
  for size in "$@"; do
    rsvg-convert --width="$size" --height="$size" --output="$work/$size.png" "$svg"
    bytes=$(stat -c %s "$work/$size.png")
    # 256 is written as 0.
    u8 $((size & 255)); u8 $((size & 255)); u8 0; u8 0
    u16 1; u16 32; u32 "$bytes"; u32 "$offset"
    offset=$((offset + bytes))
  done
  for size in "$@"; do cat "$work/$size.png"; done
} > "$out.part"
mv "$out.part" "$out"
