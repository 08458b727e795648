#!/usr/bin/env bash
# Sets up the machine, builds both editions and runs every test.
#   scripts/test.sh             the whole suite
#   QLRP_SANITIZE=1 scripts/test.sh   the same under ASan + UBSan, in build-asan/
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

build=build
extra=()
if [ "${QLRP_SANITIZE:-0}" = "1" ]; then
  build=build-asan
  extra+=(-DQLRP_SANITIZE=ON)
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

export QT_QPA_PLATFORM=offscreen
# A throw-away PostgreSQL cluster for the tests that need one; stopped however ctest ends.
trap 'bash scripts/pg.sh stop "$build" >/dev/null 2>&1 || true' EXIT
eval "$(bash scripts/pg.sh start "$build")"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
