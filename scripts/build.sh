#!/usr/bin/env bash
# Configures and builds everything (the web application included) into build/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
cmake -S "$here" -B "$here/build" -G Ninja "$@"
cmake --build "$here/build" -j "$(nproc)"
