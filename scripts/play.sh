#!/usr/bin/env bash
# Installs what building and running the game needs (those packages that are
# missing), builds the game alone into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh play
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DZUMU_BUILD_TESTS=OFF -DZUMU_BUILD_BENCH=OFF
cmake --build build -j"$(nproc)" --target zumu
exec ./build/zumu
