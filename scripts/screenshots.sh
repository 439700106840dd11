#!/usr/bin/env bash
# Saves pictures of the program's windows as PNG files into FOLDER:
#   scripts/screenshots.sh FOLDER
# Builds the program if needed and runs it without a display
# (QT_QPA_PLATFORM=offscreen). The program's hidden option
# "--screenshots FOLDER" opens a new project in a temporary folder, shows
# each implemented view and dialog in turn, saves a picture of each and
# exits; it leaves the user's remembered settings untouched.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "Usage: $0 FOLDER" >&2
  exit 2
fi
folder=$(realpath -m "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
build=${DORIRAV_BUILD_DIR:-$root/build}

if [ ! -x "$build/src/app/gui/DORIRavevid" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DDORIRAV_BUILD_TESTS=OFF -DDORIRAV_BUILD_BENCH=OFF
fi
cmake --build "$build" --target DORIRavevid

mkdir -p "$folder"
QT_QPA_PLATFORM=offscreen "$build/src/app/gui/DORIRavevid" --screenshots "$folder"
echo "Pictures written to $folder:"
ls "$folder"
