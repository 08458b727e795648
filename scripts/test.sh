#!/usr/bin/env bash
# Sets up the machine, builds both editions and runs every test.
#   scripts/test.sh             the whole suite
#   QLRP_SANITIZE=1 scripts/test.sh   the same under ASan + UBSan, in build-asan/
#   scripts/test.sh server      only the server-side and reader tests (core, runtime,
#                               application server, data access, ERP database and SQL
#                               counter, the report's counterpart, configuration doctor,
#                               libraries), building only those
#                               targets; CI runs this under the sanitizers
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

set_name="${1:-all}"
case "$set_name" in
  all) targets=() ;;
  server) targets=(core_tests runtime_tests runtime_tests_earlier appserver_tests erpdb_tests
                   dataaccess_tests counterpart_tests
                   config_tests config_tests_earlier divezivivu_tests velbry_tests) ;;
  *) echo "scripts/test.sh: unknown test set \"$set_name\" (all, server)" >&2; exit 2 ;;
esac

bash scripts/setup.sh

build=build
extra=()
if [ "${QLRP_SANITIZE:-0}" = "1" ]; then
  build=build-asan
  extra+=(-DQLRP_SANITIZE=ON)
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
exclude=()
if [ ${#targets[@]} -eq 0 ]; then
  cmake --build "$build" --parallel "$(nproc)"
else
  cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"
  # The test programs of this set only: CTest lists the others as not built.
  exclude=(--exclude-regex '_NOT_BUILT')
fi

export QT_QPA_PLATFORM=offscreen
# A throw-away PostgreSQL cluster for the tests that need one; stopped however ctest ends.
trap 'bash scripts/pg.sh stop "$build" >/dev/null 2>&1 || true' EXIT
eval "$(bash scripts/pg.sh start "$build")"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300 "${exclude[@]}"
