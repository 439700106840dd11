#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
# Usage: ./test.sh [--sanitize]
set -euo pipefail
cd "$(dirname "$0")"

build_dir=build
cmake_args=(-DDORIRAV_BUILD_TESTS=ON)
if [ "${1:-}" = "--sanitize" ]; then
  build_dir=build-sanitize
  cmake_args+=(-DDORIRAV_SANITIZE=ON -DDORIRAV_BUILD_BENCH=OFF)
fi

scripts/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja "${cmake_args[@]}"
cmake --build "$build_dir"
export QT_QPA_PLATFORM=offscreen
# A test that hangs fails on its own after ten minutes, with its output,
# and a crash's stack trace never waits on a debug-symbol server.
export DEBUGINFOD_URLS=
ctest --test-dir "$build_dir" --output-on-failure --timeout 600 -j "$(nproc)"
