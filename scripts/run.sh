#!/usr/bin/env bash
# Builds the program and starts it; without a display it runs under a virtual one.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/build.sh" -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF
program="$here/build/host/kelmo"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" "$@"
fi
exec xvfb-run -a -s "-screen 0 2560x1600x24" "$program" "$@"
