#!/usr/bin/env bash
# Builds the model and the command-line tool for Windows with Debian's
# MinGW-w64, into build-windows/cli/vessik-cli.exe (statically linked: it runs
# alone). Installs the toolchain with apt-get when it is missing. The editor
# is built too when a Qt 6 for Windows is given: VESSIK_WINDOWS_QT=/path/to/qt.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++-mingw-w64-x86-64-posix cmake ninja-build nlohmann-json3-dev)
bash scripts/setup.sh "${packages[@]}"

extra=()
if [ -n "${VESSIK_WINDOWS_QT:-}" ]; then extra+=(-DCMAKE_PREFIX_PATH="$VESSIK_WINDOWS_QT"); fi
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" ${extra[@]+"${extra[@]}"} >/dev/null
cmake --build build-windows -j"${VESSIK_JOBS:-$(nproc)}"
test -f build-windows/cli/vessik-cli.exe
echo "built build-windows/cli/vessik-cli.exe"
