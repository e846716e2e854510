#!/usr/bin/env bash
# Fails when a file of the portable core includes a Qt header.
set -u
top=${1:-$(dirname "$0")/..}
cd "$top" || exit 2
hits=$(grep -rnE '#[[:space:]]*include[[:space:]]*[<"]Q' common game server client tests/common tests/game tests/server tests/client tests/support \
  --include='*.h' --include='*.cpp' 2>/dev/null | grep -vE '^((server|client)/qt/|client/main\.cpp:)')
if [ -n "$hits" ]; then
  echo "Qt headers in core files:"; echo "$hits"; exit 1
fi
echo "core is free of Qt headers"
