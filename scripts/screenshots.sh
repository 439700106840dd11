#!/usr/bin/env bash
# Saves pictures of the program's windows as PNG files into FOLDER:
#   scripts/screenshots.sh FOLDER
# Builds the program if needed and runs it without a display
# (QT_QPA_PLATFORM=offscreen) on a project made from the catchment example.
# The program's option "--screenshots FOLDER PROJECT" opens the project,
# shows each view and dialog in turn, saves a numbered picture of each and
# exits without saving; it leaves the user's remembered settings untouched.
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
cmake --build "$build" --target DORIRavevid dorirav

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$build/src/app/dorirav" import "$scratch/catchment.zud" "$root/examples/catchment.dom" >/dev/null

mkdir -p "$folder"
QT_QPA_PLATFORM=offscreen "$build/src/app/gui/DORIRavevid" --screenshots "$folder" "$scratch/catchment.zud"
# The value views on the terrain example after a run.
"$build/src/app/dorirav" import "$scratch/terrain.zud" "$root/examples/terrain.dom" >/dev/null
"$build/src/app/dorirav" run "$scratch/terrain.zud" --save >/dev/null
QT_QPA_PLATFORM=offscreen "$build/src/app/gui/DORIRavevid" --value-screenshots "$folder" "$scratch/terrain.zud"
echo "Pictures written to $folder:"
ls "$folder"
