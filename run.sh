#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
#   ./run.sh [PROJECT.zud]
# Without a project file it starts on the catchment example, made afresh
# from examples/catchment.dom. Without a display (DISPLAY or
# WAYLAND_DISPLAY) it runs the catchment example with the command-line tool
# instead, prints the outlet's daily flows and says how to start the window.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
# A build folder of its own, so that the test build keeps its options.
cmake -S . -B build-run -G Ninja -DDORIRAV_BUILD_TESTS=OFF -DDORIRAV_BUILD_BENCH=OFF
cmake --build build-run

program=build-run/src/app/gui/DORIRavevid
cli=build-run/src/app/dorirav
example=build-run/catchment.zud

make_example() {
  rm -f "$example"
  "$cli" import "$example" examples/catchment.dom
}

# The outlet's flow for every day of the run, a week to a line, from the
# temporal matrix the run saved (its start date counts days from 30/12/1899).
print_outlet_flows() {
  "$cli" runs "$example" | awk '
    function civil(serial,   z, era, doe, yoe, doy, mp, d, m, y) {
      z = serial - 25569 + 719468
      era = int(z / 146097); doe = z - era * 146097
      yoe = int((doe - int(doe / 1460) + int(doe / 36524) - int(doe / 146096)) / 365)
      doy = doe - (365 * yoe + int(yoe / 4) - int(yoe / 100))
      mp = int((5 * doy + 2) / 153)
      d = doy - int((153 * mp + 2) / 5) + 1
      m = mp < 10 ? mp + 3 : mp - 9
      y = yoe + era * 400 + (m <= 2)
      return sprintf("%04d-%02d-%02d", y, m, d)
    }
    / = [A-Z]+ TEMPORAL MATRIX / {
      split(substr($0, index($0, " = ") + 3), word, " ")
      count = word[5]; start = word[7]
      print "Outlet flow (m3/s), daily from " civil(start) ":"
      for (i = 0; i < count; i++) {
        if (i % 7 == 0) printf "%s%s", (i ? "\n" : ""), civil(start + i)
        printf " %7.2f", word[10 + i]
      }
      print ""
    }'
}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available (neither DISPLAY nor WAYLAND_DISPLAY is set)."
  if [ $# -eq 0 ]; then
    echo "Running the catchment example with $cli instead."
    make_example
    log=build-run/catchment-run.log
    "$cli" run "$example" --save 2>"$log" || { cat "$log"; exit 1; }
    print_outlet_flows
    echo "On a desktop session run:   $program $example"
  else
    echo "On a desktop session run:   $program $*"
  fi
  echo "Pictures of the windows:    scripts/screenshots.sh FOLDER"
  exit 0
fi

if [ $# -eq 0 ]; then
  make_example
  set -- "$example"
fi
exec "$program" "$@"
