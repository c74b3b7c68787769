#!/usr/bin/env bash
# Builds the fuzz targets with Clang (in build-fuzz/) and runs one of them for a while, over its
# seed corpus and the saved regression inputs; new inputs go to build-fuzz/fuzz/found/TARGET.
# Usage: scripts/fuzz.sh TARGET SECONDS      (TARGET: a name under fuzz/targets, e.g. zip)
#        scripts/fuzz.sh --quick             (every target once over its seeds and regressions)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$here/build-fuzz"
targets=(description bundle asset wav document manifest zip code_image script_json lua_pattern language preferences video font serve)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if [ ! -f "$build_dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTAN_FUZZ=ON \
    -DVESTAN_BUILD_TESTS=OFF -DVESTAN_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
fi
cmake --build "$build_dir" --target fuzz_all -- --quiet

fuzz="$build_dir/fuzz"
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
# Leaks inside system libraries that are not ours to fix (see the file).
export LSAN_OPTIONS="suppressions=$here/scripts/lsan-suppressions.txt"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# The fuzz targets' inputs, one folder each: what the seeds and regressions hold.
inputs() {
  local dirs=("$fuzz/corpus/$1")
  [ -d "$here/fuzz/regressions/$1" ] && dirs+=("$here/fuzz/regressions/$1")
  echo "${dirs[@]}"
}
dictionary() {
  [ -f "$here/fuzz/dictionaries/$1.dict" ] && echo "-dict=$here/fuzz/dictionaries/$1.dict"
  return 0
}

if [ "${1:-}" = "--quick" ]; then
  passed=0
  failed=0
  for t in "${targets[@]}"; do
    log="$fuzz/quick-$t.log"
    # shellcheck disable=SC2046
    if "$fuzz/fuzz_$t" -runs=0 -timeout=60 $(dictionary "$t") $(inputs "$t") 2>"$log"; then
      passed=$((passed + 1))
      echo "fuzz: $t: $(grep -Eo 'DONE +cov: [0-9]+ ft: [0-9]+' "$log" | tr -s ' ')"
    else
      failed=$((failed + 1))
      cat "$log" >&2
      echo "fuzz: $t FAILED on its seeds or regressions" >&2
    fi
  done
  echo "fuzz: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
fi

if [ $# -ne 2 ] || [[ ! " ${targets[*]} " == *" $1 "* ]]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS | --quick   (targets: ${targets[*]})" >&2
  exit 2
fi
found="$fuzz/found/$1"
mkdir -p "$found" "$fuzz/crashes"
# shellcheck disable=SC2046
exec "$fuzz/fuzz_$1" -max_total_time="$2" -max_len=16384 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$fuzz/crashes/$1-" $(dictionary "$1") "$found" $(inputs "$1")
