#!/usr/bin/env bash
# Installs the sample installation of data/sample-install into a folder of its own and
# runs a program against it:
#   scripts/sample-install.sh PROGRAM [ARGS...]
# The folder is $QLRP_SAMPLE_DIR, else $HOME/.local/share/qlrp/sample (a new temporary
# folder when there is no HOME). The sample files are copied there again on every run
# (other files in the folder, such as logs, stay) and "@INSTALL@" in the profiles and
# the registry file becomes the folder's path. PROGRAM then runs with QLRP_REGISTRY
# naming the copied registry file, e.g.
#   scripts/sample-install.sh build/bin/qlrp-config --codepage 950
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM [ARGS...]" >&2
  exit 2
fi
program="$1"
shift

if [ -n "${QLRP_SAMPLE_DIR:-}" ]; then
  dest="$QLRP_SAMPLE_DIR"
elif [ -n "${HOME:-}" ]; then
  dest="$HOME/.local/share/qlrp/sample"
else
  dest="$(mktemp -d "${TMPDIR:-/tmp}/qlrp-sample.XXXXXX")"
fi
mkdir -p "$dest"
dest="$(cd "$dest" && pwd)"

cp -R "$root/data/sample-install/." "$dest/"
while IFS= read -r -d '' file; do
  content="$(<"$file")"
  printf '%s\n' "${content//@INSTALL@/$dest}" >"$file"
done < <(find "$dest" -maxdepth 3 -name '*.ini' -type f -print0)

echo "sample installation: $dest" >&2
QLRP_REGISTRY="$dest/registry.ini" exec "$program" "$@"
