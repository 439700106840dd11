#!/usr/bin/env bash
# Makes a GeoTIFF elevation model (DEM) of the terrain example's valley from
# the formula its model documents, placed on the ground in UTM zone 33 north:
#   elevation(x, y) = 500 - 2 y + 0.8 |x - c| + 0.3 sin(x / 7) cos(y / 5)
# inside a circle of radius c - 5 around the centre (c, c), c = size / 2,
# and -9999 (no data) outside. Cells are counted from 1, y downwards.
#
# Usage: scripts/make-terrain-dem.sh OUT.tif [SIZE] [CELL-METRES] [WEST] [NORTH]
# Needs gdal-bin (gdal_translate).
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "Usage: $0 OUT.tif [SIZE] [CELL-METRES] [WEST] [NORTH]" >&2
  exit 2
fi
out=$1
size=${2:-200}
cell=${3:-25}
west=${4:-500000}
north=${5:-4100000}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The grid as an ESRI ASCII grid (rows from the top), then a GeoTIFF with
# its coordinate system.
awk -v n="$size" -v cell="$cell" -v west="$west" -v north="$north" 'BEGIN {
  printf "ncols %d\nnrows %d\nxllcorner %.10g\nyllcorner %.10g\ncellsize %.10g\nNODATA_value -9999\n",
         n, n, west, north - n * cell, cell
  c = n / 2
  radius = c - 5
  for (y = 1; y <= n; y++) {
    line = ""
    for (x = 1; x <= n; x++) {
      if ((x - c) * (x - c) + (y - c) * (y - c) <= radius * radius) {
        dx = x - c
        if (dx < 0) dx = -dx
        z = sprintf("%.17g", 500 - 2 * y + 0.8 * dx + 0.3 * sin(x / 7) * cos(y / 5))
      } else {
        z = "-9999"
      }
      line = line (x > 1 ? " " : "") z
    }
    print line
  }
}' > "$work/dem.asc"

gdal_translate -q -of GTiff -ot Float32 -a_srs EPSG:32633 -a_nodata -9999 "$work/dem.asc" "$out"
echo "Wrote $out: $size x $size cells of $cell m, north-west corner at ($west, $north) in EPSG:32633"
