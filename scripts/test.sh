#!/usr/bin/env bash
# Sets up (packages, configure, build) and runs the whole test suite.
# Usage: scripts/test.sh [--sanitize]   (--sanitize: one build with ASan and UBSan, in build-sanitize/)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$here/build"
setup_args=()
if [ "${1:-}" = "--sanitize" ]; then
  build_dir="$here/build-sanitize"
  setup_args=(--sanitize)
  # Any sanitizer report ends the test that made it, so the run fails. The leak checker does not
  # follow __tls_get_addr: its record of the thread-local blocks of modules loaded at run time
  # (the GL driver's) went bad and its stop-the-world at exit crashed in most runs of a host
  # test. Leaks are still found; only those blocks are no longer scanned as roots.
  export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1:intercept_tls_get_addr=0"
  # Leaks inside system libraries that are not ours to fix (see the file).
  export LSAN_OPTIONS="suppressions=$here/scripts/lsan-suppressions.txt"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  # llvmpipe rasterises in the drawing thread and keeps no shader cache thread, so the leak
  # checker's stop-the-world at exit meets no driver threads.
  export LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true
fi

"$here/scripts/setup.sh" "${setup_args[@]}" --build-dir "$build_dir"
cd "$build_dir"
ctest --output-on-failure -j "$(nproc)"
