#!/usr/bin/env bash
# Sets up the machine, builds, and runs the product's main job: for now the
# configuration doctor on the sample installation in data/sample-install.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target qlrp-config

exec bash scripts/sample-install.sh build/bin/qlrp-config "$@"
