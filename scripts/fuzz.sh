#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in their own build folder and runs each for
# the given number of seconds (default 60), starting from its committed seed corpus: the
# settings reader, the log configuration reader and the update reply reader.
# Inputs found along the way are kept in the build folder; a crash leaves its input there too.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
# libFuzzer reads 0 as "no limit"; the run must stay bounded
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz.sh: the time must be a positive number of seconds, not '$seconds'" >&2
  exit 2
fi
build="$here/build-fuzz"

# The log configuration reader needs yaml-cpp built against libc++: the sources of the very
# package the program builds with.
bash "$here/scripts/debian_source.sh" libyaml-cpp-dev "$build/yaml-cpp-src"

cmake -S "$here/host/fuzz" -B "$build" -G Ninja -DKELMO_BUILD_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DKELMO_YAML_CPP_SOURCE="$build/yaml-cpp-src" >/dev/null
cmake --build "$build"

for target in app_conf log_config update_reply; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  "$build/${target}_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
    -dict="$here/host/fuzz/$target.dict" -artifact_prefix="$build/${target}-" \
    -print_final_stats=1 "$corpus" "$here/host/fuzz/corpus/$target"
done
