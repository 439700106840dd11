#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
#   ./run.sh [PROJECT.zud]
# Without a project file the program starts without one (File > New creates
# one). Without a display (DISPLAY or WAYLAND_DISPLAY) it says how to run it
# instead.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
# A build folder of its own, so that the test build keeps its options.
cmake -S . -B build-run -G Ninja -DDORIRAV_BUILD_TESTS=OFF -DDORIRAV_BUILD_BENCH=OFF
cmake --build build-run

program=build-run/src/app/gui/DORIRavevid
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available (neither DISPLAY nor WAYLAND_DISPLAY is set)."
  echo "On a desktop session run:   $program [PROJECT.zud]"
  echo "Pictures of the windows:    scripts/screenshots.sh FOLDER"
  exit 0
fi

exec "$program" "$@"
