#!/usr/bin/env bash
# Builds the game and starts it on this machine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -- hexmarch-server
echo "Built build/release/server/hexmarch-server; the client is not there yet."
