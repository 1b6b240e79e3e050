#!/usr/bin/env bash
# Sets up, builds and starts the editor; an optional argument is a mission file to open.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only the two programs: the tests and benchmarks are scripts/test.sh's business.
cmake --build "$root/build" -j"$(nproc)" --target vessik vessik-cli
exec "$root/build/app/vessik" "$@"
