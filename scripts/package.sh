#!/usr/bin/env bash
# Builds the Debian package into build-deb/ (or $VESSIK_DEB_DIR):
# build-deb/vessik_VERSION_ARCH.deb, with its .changes and .buildinfo, and
# the source package (.dsc, .tar.xz) made from the same copy.
# Installs with apt-get what the package build needs. The sources are copied
# first, so the build writes nothing into this tree. The package's own test
# run is skipped (scripts/test.sh runs the tests); VESSIK_DEB_CHECK=1 builds
# and runs them inside the package build as well.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
out=${VESSIK_DEB_DIR:-$src/build-deb}
jobs=${VESSIK_JOBS:-$(nproc)}
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# The packaging tools, then the package's own Build-Depends from debian/control.
tools=(debhelper dpkg-dev lintian help2man xdg-utils man-db)
bash scripts/setup.sh "${tools[@]}"
if [ "${VESSIK_DEB_CHECK:-0}" = 1 ]; then profiles=(); options="parallel=$jobs"
else profiles=(-Pnocheck); options="nocheck parallel=$jobs"; fi
if ! dpkg-checkbuilddeps "${profiles[@]}" >/dev/null 2>&1; then
  $sudo apt-get update -qq
  $sudo apt-get build-dep -y -qq --no-install-recommends ${profiles:+--build-profiles=nocheck} ./
fi

# One version for the programs and the package: project() in CMakeLists.txt.
version=$(sed -n 's/^project(Vessik VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
package_version=$(dpkg-parsechangelog -S Version)
if [ "$version" != "$package_version" ]; then
  echo "package.sh: debian/changelog is at $package_version, CMakeLists.txt at $version;" \
       "add a changelog entry for $version (dch -v $version)" >&2
  exit 1
fi
arch=$(dpkg-architecture -qDEB_HOST_ARCH)

mkdir -p "$out"
rm -rf "$out/vessik-$version"
rm -f "$out"/vessik_*.deb "$out"/vessik_*.changes "$out"/vessik_*.buildinfo "$out"/vessik-dbgsym_*.deb \
      "$out"/vessik_*.dsc "$out"/vessik_*.tar.xz
mkdir "$out/vessik-$version"
# What git tracks or would track (changes not yet committed included), or,
# outside a git checkout, the tree without its build folders.
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$src" ls-files -z --cached --others --exclude-standard \
    | (cd "$src" && tar --null --ignore-failed-read -T - -cf -) | tar -xf - -C "$out/vessik-$version"
else
  tar -C "$src" --exclude='./build*' --exclude=./out --exclude=./.git -cf - . | tar -xf - -C "$out/vessik-$version"
fi

echo "package.sh: building vessik $version in $out (DEB_BUILD_OPTIONS=$options)"
if ! (cd "$out/vessik-$version" && DEB_BUILD_OPTIONS="$options" dpkg-buildpackage -us -uc "${profiles[@]}") \
     >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log"
  echo "package.sh: the package build failed; the whole log is $out/build.log" >&2
  exit 1
fi
rm -rf "$out/vessik-$version"
echo "package.sh: made $out/vessik_${version}_$arch.deb"
