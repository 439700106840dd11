#!/usr/bin/env bash
# Builds one libFuzzer target with clang and runs it for a number of seconds.
#
#   scripts/fuzz.sh TARGET SECONDS
#
# The seeds in fuzz/corpus/TARGET/ are only read; inputs the fuzzer finds go
# to fuzz/corpus-work/TARGET/ and crashing inputs to build-fuzz/artifacts/.
# Replay a crash with: build-fuzz/fuzz/TARGET CRASH-FILE
set -euo pipefail

if [ $# -ne 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 TARGET SECONDS" >&2
  exit 2
fi
target=$1
seconds=$2

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
seeds=$root/fuzz/corpus/$target
work=$root/fuzz/corpus-work/$target
artifacts=$build/artifacts/$target

if [ ! -d "$seeds" ]; then
  echo "no seed corpus: $seeds" >&2
  exit 2
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DDORIRAV_FUZZ=ON -DDORIRAV_BUILD_TESTS=OFF -DDORIRAV_BUILD_BENCH=OFF -DDORIRAV_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j2 --target "$target"

mkdir -p "$work" "$artifacts"
exec "$build/fuzz/$target" "$work" "$seeds" \
  -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$artifacts/"
