#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, then the same suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, then a short fuzzing run.
# VESSIK_QUICK=1 runs the normal build only.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs" --timeout 900)
# vessik-cli built for Windows, its process tests run under wine.
bash scripts/test-windows.sh

if [ "${VESSIK_QUICK:-0}" != 1 ]; then
  # Set before building: test discovery already runs the instrumented programs.
  # Every report stops the program that made it (the code is also built with
  # -fno-sanitize-recover=all), so any report fails its test and this script.
  export ASAN_OPTIONS="abort_on_error=1:halt_on_error=1:detect_leaks=1:strict_string_checks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  if [ -f tests/lsan.supp ]; then
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  fi
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVESSIK_SANITIZE=ON -DVESSIK_BENCH=OFF -DVESSIK_MONKEY_LONG=OFF >/dev/null
  cmake --build build-asan -j"$jobs"
  (cd build-asan && ctest --output-on-failure -j"$jobs" --timeout 1800)
  if [ -f fuzz/run.sh ]; then bash fuzz/run.sh; fi
fi

# The Debian package: built, checked with lintian, installed, used and removed.
if [ "${VESSIK_QUICK:-0}" != 1 ]; then VESSIK_JOBS=$jobs bash tests/package/package_test.sh; fi
