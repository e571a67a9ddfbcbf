#!/usr/bin/env bash
# Builds and runs every test: unit tests, page tests in headless Chromium and
# end-to-end tests of the real program under Xvfb. CTest's summary closes the output.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d build ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
