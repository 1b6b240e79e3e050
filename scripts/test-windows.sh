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
set +e
build/tests/cli/cli_tests --gtest_brief=1
status=$?
set -e
step "process tests under wine" $((SECONDS - start))
exit "$status"
