#!/usr/bin/env bash
# Sets up, builds and starts the editor; an optional argument is a mission file to open.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$(nproc)"
if [ -x "$root/build/app/vessik" ]; then
  exec "$root/build/app/vessik" "$@"
else
  exec "$root/build/cli/vessik-cli" --help
fi
