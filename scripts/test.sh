#!/usr/bin/env bash
# Builds everything and runs every test: ctest runs the C++ tests under a virtual display and
# the web application's tests; then a bounded fuzzing run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# a warning stops this build, not a user's
bash "$here/scripts/build.sh" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON

cd "$here/build"
# -noreset: the display must not reset whenever its last client goes, under the next one
xvfb-run -a -s "-screen 0 2560x1600x24 -noreset" \
  dbus-run-session -- ctest --output-on-failure -j "$(nproc)" --timeout 300

bash "$here/scripts/fuzz.sh" "${FUZZ_SECONDS:-60}"
