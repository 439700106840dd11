#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DDORIRAV_BUILD_TESTS=OFF -DDORIRAV_BUILD_BENCH=OFF
cmake --build build

echo "The program's window is not built yet; here is the command-line tool:"
exec build/src/app/dorirav "$@"
