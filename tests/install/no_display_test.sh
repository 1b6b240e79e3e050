#!/usr/bin/env bash
# vessik --help and --version must answer on a machine with no display at all;
# started without one (none named, or one that is not there) it says so in
# one line and exits with 1, not with Qt's abort and a core dump.
# Usage: no_display_test.sh VESSIK VERSION
set -uo pipefail
vessik=$1 version=$2
fail=0
check() {  # NAME EXPECTED-PATTERN ARGS...
  local name=$1 pattern=$2; shift 2
  local out rc
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$vessik" "$@" 2>&1)
  rc=$?
  if [ $rc -ne 0 ] || ! grep -Eq -- "$pattern" <<<"$out"; then
    echo "FAIL $name: exit $rc, output:"; echo "$out"; fail=1
  else
    echo "ok   $name"
  fi
}
check "--version" "^vessik ${version//./\\.}\$" --version
check "-v" "^vessik ${version//./\\.}\$" -v
check "--help" "Usage: .*vessik.*\[mission\]" --help
check "--help lists --exit-when-shown" "--exit-when-shown" --help
check "-h after a Qt option" "Usage: " -platform offscreen -h
no_display() {  # NAME PROGRAM ENV...
  local name=$1 program=$2; shift 2
  local out rc
  out=$(ulimit -c 0; env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$program" 2>&1)
  rc=$?
  if [ $rc -ne 1 ] || [ "$(wc -l <<<"$out")" -ne 1 ] || ! grep -q "^vessik: no display found: .*DISPLAY=" <<<"$out"; then
    echo "FAIL $name: exit $rc, output:"; echo "$out"; fail=1
  else
    echo "ok   $name"
  fi
}
no_display "started with no display" "$vessik"
no_display "scripts/run.sh with no display, before it builds anything" "$(dirname "$0")/../../scripts/run.sh"
# A display number nobody serves (a socket of that name would be a server).
n=97; while [ -e /tmp/.X11-unix/X$n ]; do n=$((n + 1)); done
no_display "started with DISPLAY=:$n and no server there" "$vessik" DISPLAY=:$n
exit $fail
