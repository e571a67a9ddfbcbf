#!/usr/bin/env bash
# Installs whatever is missing (scripts/setup.sh), builds everything and runs every test: unit
# tests, page tests in headless Chromium, the install test and end-to-end tests of the real
# program under Xvfb. CTest's summary closes the output. Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# A build folder that scripts/run.sh made holds the program alone: turn the rest on.
configure=(cmake -S . -B build)
[ -f build/CMakeCache.txt ] || configure+=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
grep -qx 'VISTREL_BUILD_TESTS:BOOL=ON' build/CMakeCache.txt 2>/dev/null &&
  grep -qx 'VISTREL_BUILD_BENCHMARKS:BOOL=ON' build/CMakeCache.txt ||
  "${configure[@]}" -DVISTREL_BUILD_TESTS=ON -DVISTREL_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
