#!/usr/bin/env bash
# Builds the Debian package into build-deb/ (zumu_*.deb, .changes, and the
# build log), installing the build dependencies that are missing. The build
# runs in a copy of the tree, since it leaves its own files beside debian/.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-deb

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if ! command -v dpkg-checkbuilddeps >/dev/null || ! dpkg-checkbuilddeps 2>/dev/null; then
  echo "Installing the build dependencies of debian/control"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get build-dep -y -q --no-install-recommends ./
fi

version=$(dpkg-parsechangelog -S Version)
src="$out/zumu-${version%-*}"
rm -rf "$out"
mkdir -p "$src"
tar -cf - --exclude=./.git --exclude='./build*' --exclude=./.cache \
    --exclude=./ZumuGameSeiseki.txt . | tar -xf - -C "$src"

log="$out/build.log"
echo "Building zumu $version (log: $log)"
(
  cd "$src"
  DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b
) >"$log" 2>&1 || { tail -n 40 "$log"; echo "FAIL: package build, see $log"; exit 1; }

# Compiler warnings fail the build already; one from the linker, CMake or
# the packaging tools would not, so it fails here. Except one: CMake lists
# the -D variables the project never read, and debhelper passes a few that
# only some projects use. One of debian/rules' own there is a typo, though.
unused=$(awk '/variables were not used by the project/ { on = 1; next }
              on && /^ *$/ { next }
              on && /^    [A-Za-z0-9_]+$/ { print $1; next }
              { on = 0 }' "$log")
for v in $unused; do
  if grep -q -- "-D$v=" debian/rules; then
    echo "FAIL: CMake did not read $v, which debian/rules sets"
    exit 1
  fi
done
allowed=0
if [ -n "$unused" ]; then
  allowed=1
  echo "(CMake did not read these, which debhelper passes: $(echo $unused))"
fi
if grep -n 'warning:' "$log" || (($(grep -c 'CMake Warning' "$log") > allowed)); then
  echo "FAIL: warnings in the package build, see $log"
  exit 1
fi
rm -rf "$src"
ls -l "$out"/*.deb "$out"/*.changes
