#!/usr/bin/env bash
# Installs the Debian packages the editor, its tests and its tools need, or,
# given package names, just those (the other scripts install their own tools
# so). Safe to run again: only what is missing is installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev  # JSON parsing for the text form of missions
  clang libclang-rt-dev
  util-linux  # unshare and setpriv, for the save fault tests
  time  # /usr/bin/time: peak memory in the editor benchmark
  git  # the text form test tries the diff recipe in a repository
  xvfb xauth
  desktop-file-utils appstream shared-mime-info libxml2-utils  # checks of the installed desktop files
)

if [ $# -gt 0 ]; then packages=("$@"); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
