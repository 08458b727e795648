#!/usr/bin/env bash
# Builds a libFuzzer target with clang (ASan + UBSan) and runs it; the wire decoder
# unless another target is named.
#   scripts/fuzz.sh            60 seconds
#   scripts/fuzz.sh 300        five minutes
#   scripts/fuzz.sh 300 lang_apply_fuzz   a language document applied to a form
#   scripts/fuzz.sh 600 signin_frame_fuzz the first frame of a connection, its sign-in
#   scripts/fuzz.sh 600 profile_read_fuzz the profile and registry-file reader
#   scripts/fuzz.sh 600 request_read_fuzz the bad-debt report's request reader
# New inputs go to build-fuzz/corpus/wire, crashes to build-fuzz/artifacts/; the seeds
# in fuzz/corpus/wire are read, never written.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
target="${2:-wire_decode_fuzz}"
corpus="${target%%_*}"   # wire_decode_fuzz -> wire, lang_apply_fuzz -> lang
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQLRP_FUZZ=ON -DQLRP_TESTS=OFF -DQLRP_BENCH=OFF >/dev/null
cmake --build "$build" --target "$target" --parallel "${QLRP_JOBS:-2}"

mkdir -p "$build/corpus/$corpus" "$build/artifacts"
"$build/bin/$target" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$build/artifacts/" "$build/corpus/$corpus" "$root/fuzz/corpus/$corpus"
