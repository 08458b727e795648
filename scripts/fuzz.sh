#!/usr/bin/env bash
# Builds the wire decoder's libFuzzer target with clang (ASan + UBSan) and runs it.
#   scripts/fuzz.sh            60 seconds
#   scripts/fuzz.sh 300        five minutes
# New inputs go to build-fuzz/corpus/wire, crashes to build-fuzz/artifacts/; the seeds
# in fuzz/corpus/wire are read, never written.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQLRP_FUZZ=ON -DQLRP_TESTS=OFF -DQLRP_BENCH=OFF >/dev/null
cmake --build "$build" --target wire_decode_fuzz --parallel "${QLRP_JOBS:-2}"

mkdir -p "$build/corpus/wire" "$build/artifacts"
"$build/bin/wire_decode_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$build/artifacts/" "$build/corpus/wire" "$root/fuzz/corpus/wire"
