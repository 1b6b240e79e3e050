#!/usr/bin/env bash
# Builds vessik-cli.exe (scripts/build-windows.sh) and runs the command-line
# tool's process tests against it under wine: the same cases as on Linux,
# those that cannot apply on Windows skipped by name with the reason. Needs
# the Linux build of the tests (build/, as scripts/test.sh makes it); runs
# headless, in a wine prefix of its own that is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

step() { printf '%s: %ss\n' "$1" "$2"; }
start=$SECONDS
bash scripts/setup.sh wine wine64
bash scripts/build-windows.sh
step "Windows toolchain and build" $((SECONDS - start))

start=$SECONDS
cmake --build build --target cli_tests >/dev/null
prefix=$(mktemp -d "${TMPDIR:-/tmp}/vessik-wine.XXXXXX")
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
# No display, and no offer to install the .NET and HTML runtimes.
unset DISPLAY WAYLAND_DISPLAY
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT
wineboot --init >/dev/null 2>&1
wineserver -w
# One server for the whole run: otherwise each test's tool may start while
# the previous one's server is still shutting down.
wineserver -p
step "wine prefix" $((SECONDS - start))

start=$SECONDS
export VESSIK_CLI_COMMAND="wine $PWD/build-windows/cli/vessik-cli.exe"
log="$prefix/tests.log"
set +e
build/tests/cli/cli_tests --gtest_brief=1 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
# A test that failed is run once more, on its own, and the script says so:
# wine on a loaded machine has now and then ended the tool with status 1 and
# no output at all. A failure that repeats fails the run.
if [ "$status" != 0 ]; then
  failed=$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_/]*\.[A-Za-z0-9_/]*\).*/\1/p' "$log" | sort -u | paste -sd: -)
  if [ -n "$failed" ]; then
    echo "under wine, failed once: $failed; running them again"
    set +e
    build/tests/cli/cli_tests --gtest_brief=1 --gtest_filter="$failed"
    status=$?
    set -e
    [ "$status" = 0 ] && echo "under wine: passed when run again: $failed"
  fi
fi
step "process tests under wine" $((SECONDS - start))
exit "$status"
