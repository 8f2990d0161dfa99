#!/usr/bin/env bash
# Installs what is missing of everything the tests need, builds everything and
# runs every test headless, then the whole suite once more under AddressSanitizer
# and UBSan, then builds the Debian package, checks it, and checks that it builds
# reproducibly.
# Compiler warnings fail every build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
jobs=$(nproc)

# Scratch space of this run alone: the runtime folder Qt wants and every
# test's temporary files. It goes when the run ends, with whatever a crashed
# test left in it (an immutable flag included). The checks that play as an
# unprivileged player make their folders in it, so it is open like /tmp.
scratch=$(mktemp -d)
cleanup() {
  chattr -R -i "$scratch" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
chmod 0755 "$scratch"
export XDG_RUNTIME_DIR=$scratch/runtime TMPDIR=$scratch/tmp
mkdir -m 0700 "$XDG_RUNTIME_DIR"
mkdir -m 1777 "$TMPDIR"
export QT_QPA_PLATFORM=offscreen

# A German locale, private to the build, proves the conversions ignore it.
for dir in build build-asan; do
  mkdir -p "$dir/locale"
  [ -d "$dir/locale/de_DE.UTF-8" ] && continue
  if ! localedef -i de_DE -f UTF-8 "$dir/locale/de_DE.UTF-8" >/dev/null; then
    echo "test.sh: cannot build the de_DE.UTF-8 locale that the conversion tests need" >&2
    exit 1
  fi
done

# Every test has a time limit; this one covers any test added without.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DZUMU_BUILD_TESTS=ON -DZUMU_BUILD_BENCH=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure --timeout 300 -j"$jobs"

# Any sanitizer report fails the run, leaks included.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZUMU_SANITIZE=ON -DZUMU_BUILD_TESTS=ON -DZUMU_BUILD_BENCH=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure --timeout 300 -j"$jobs"

# The Debian package, built as scripts/package.sh does for a player, checked
# as Debian and a player's desktop would see it.
bash scripts/package.sh
bash tests/package_check.sh build-deb
# Built once more from a clone, elsewhere, by another user at another time,
# it must come out the same, byte for byte.
bash scripts/reproducible.sh --against build-deb
