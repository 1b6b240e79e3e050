#!/usr/bin/env bash
# Sets up, builds and starts the editor; an optional argument is a mission file to open.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The editor needs a display; without one it says so itself, but only after
# the set-up and the build: say it before them.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "vessik: no display found: start it in a desktop session, or point DISPLAY at one (e.g. DISPLAY=:0 scripts/run.sh), or run it under xvfb-run" >&2
  exit 1
fi
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only the two programs: the tests and benchmarks are scripts/test.sh's business.
cmake --build "$root/build" -j"$(nproc)" --target vessik vessik-cli
exec "$root/build/app/vessik" "$@"
