#!/usr/bin/env bash
# vessik --help and --version must answer on a machine with no display at all.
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
exit $fail
