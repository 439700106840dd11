#!/usr/bin/env bash
# Builds libFuzzer targets with clang and runs each for a number of seconds.
#
#   scripts/fuzz.sh SECONDS [TARGET...]
#
# Without targets it runs every target that has a seed corpus, as many at a
# time as there are cores. The seeds in fuzz/corpus/TARGET/ are only read;
# inputs the fuzzer finds go to fuzz/corpus-work/TARGET/, crashing inputs to
# build-fuzz/artifacts/TARGET/ and each run's output to build-fuzz/logs/.
# Replay a crash with: build-fuzz/fuzz/TARGET CRASH-FILE
# The exit code is 1 when any target found a fault.
set -euo pipefail

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
if [ $# -eq 0 ]; then
  set -- $(cd "$root/fuzz/corpus" && ls -d fuzz_*)
fi
for target in "$@"; do
  if [ ! -d "$root/fuzz/corpus/$target" ]; then
    echo "no seed corpus: $root/fuzz/corpus/$target" >&2
    exit 2
  fi
done

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DDORIRAV_FUZZ=ON -DDORIRAV_BUILD_TESTS=OFF -DDORIRAV_BUILD_BENCH=OFF -DDORIRAV_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "$@"

mkdir -p "$build/logs"
run_one() {
  local target=$1 work=$root/fuzz/corpus-work/$1 artifacts=$build/artifacts/$1
  mkdir -p "$work" "$artifacts"
  if "$build/fuzz/$target" "$work" "$root/fuzz/corpus/$target" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" >"$build/logs/$target.log" 2>&1; then
    echo "$target: no finding in $seconds s ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$target.log" | grep -o '[0-9]*$') runs)"
  else
    echo "$target: FINDING, see $build/logs/$target.log and $artifacts/"
    tail -n 40 "$build/logs/$target.log"
    return 1
  fi
}
export -f run_one
export root build seconds
printf '%s\n' "$@" | xargs -P "$(nproc)" -I{} bash -c 'run_one {}'
