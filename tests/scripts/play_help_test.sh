#!/usr/bin/env bash
# play.sh --help prints its usage and nothing of the script: play_help_test.sh PLAY_SH
set -euo pipefail
usage=$("$1" --help)
echo "$usage"
fail() { echo "play.sh --help: $1" >&2; exit 1; }
[ "$(echo "$usage" | head -n 1)" = "Builds the game and starts it on this machine: the server's control panel" ] ||
  fail "does not begin with the usage"
echo "$usage" | grep -q -- '--join HOST' || fail "lacks --join"
# Nothing but the comment's text: no command of the script.
if echo "$usage" | grep -qE '^(set|top|cd|players|while|case) '; then fail "prints a line of the script"; fi
