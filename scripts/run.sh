#!/usr/bin/env bash
# Sets up the machine, builds the ERP client with the bad-debt report plug-in, and opens
# the client on the sample installation:
#   scripts/run.sh [CLIENT ARGS]   the client's window (sign in as 796, demo password
#                                  revevi60, company and database REVevi60, menu
#                                  应收管理 > QLRP44 坏账明细表); on a
#                                  machine without a display, the scripted demo instead
#   scripts/run.sh demo            the scripted demo of the bad-debt dialog, headless,
#                                  also on a machine with a display
#   scripts/run.sh doctor [ARGS]   the configuration doctor qlrp-config on the sample
#                                  installation (scripts/run.sh doctor --help)
# The sample installation is copied to $QLRP_SAMPLE_DIR (default
# ~/.local/share/qlrp/sample) on every run. Its profiles name 127.0.0.1, so the
# application server runs inside the client; the SQLite database of the ERP and the
# server, with the demo company, is created on first start in its server/Data folder
# and kept afterwards. QLRP_BUILD_DIR names another build folder than build/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

mode=client
case "${1:-}" in
  doctor) mode=doctor; shift ;;
  demo) mode=demo; shift ;;
esac

build="${QLRP_BUILD_DIR:-build}"
bash scripts/setup.sh
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi

if [ "$mode" = doctor ]; then
  cmake --build "$build" --parallel "$(nproc)" --target qlrp-config
  exec bash scripts/sample-install.sh "$build"/bin/qlrp-config "$@"
fi

# The client, the plug-in and what they load by name (built when the tree has them).
available="$(cmake --build "$build" --target help)"
targets=()
for t in qlrp-client qlrp-admin QLRP44C qlrp_appserver qlrp_divezivivu QLRP44S; do
  if grep -q "^$t:" <<<"$available"; then targets+=("$t"); fi
done
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"

sample="$(bash scripts/sample-install.sh /bin/true 2>&1 | sed -n 's/^sample installation: //p')"
mkdir -p "$sample/client/MultiLanguage"
cp -R data/MultiLanguage/. "$sample/client/MultiLanguage/"
export QLRP_REGISTRY="$sample/registry.ini"

if [ "$mode" = client ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec "$build"/bin/qlrp-client "$@"
fi

# No display (or "demo"): the bad-debt dialog filled and photographed without a person,
# then submitted with 后台处理. The customer range and the bad-debt dates are typed the
# wrong way round, as people do; the request carries them in order. Lookups and date
# windows are answered with rows of the demo company.
out="$sample/demo"
mkdir -p "$out"
rm -f "$out/page1.png" "$out/page2.png" "$out/lookup.png" "$out/dialog.json" "$out/job.json"
cat >"$out/steps.json" <<EOF
[
  {"focus": "sp01.BeginEdit"}, {"lookup": ["C00120"], "screenshot": "$out/lookup.png"}, {"key": "F2"},
  {"focus": "sp01.EndEdit"}, {"text": "C00001"},
  {"focus": "sp02.BeginEdit"}, {"text": "B01"},
  {"focus": "sp02.EndEdit"}, {"text": "B03"},
  {"focus": "sp04.BeginEdit"}, {"text": "20241231"},
  {"focus": "sp04.EndEdit"}, {"date": "20240101"}, {"key": "F2"},
  {"focus": "ed05"}, {"lookup": ["RMB"]}, {"key": "F2"},
  {"screenshot": "$out/page1.png"},
  {"page": 1},
  {"focus": "edNoteID"}, {"lookup": ["F02"]}, {"key": "F2"},
  {"screenshot": "$out/page2.png"},
  {"dump": "$out/dialog.json"},
  {"close": "OK"}
]
EOF
status=0
# Signed in as the demo clerk 796, as a person at the sign-in window would be.
QLRP_PASSWORD=revevi60 QT_QPA_PLATFORM=offscreen "$build"/bin/qlrp-client --script --program QLRP44 --steps "$out/steps.json" --wait 200 \
  >"$out/result.json" 2>"$out/client.log" || status=$?

# What the dialog sent, as the application server keeps it.
key="$(sed -n 's/^ *"resultData": "\([^"]*\)".*/\1/p' "$out/result.json" | head -n 1)"
if [ -n "$key" ]; then
  # The demo's administrator; an installation gives its own (README, "Passwords").
  QLRP_ADMIN_USER=DS QLRP_ADMIN_PASSWORD=revevi60-admin "$build"/bin/qlrp-admin job "$key" >"$out/job.json" 2>>"$out/client.log" || status=$?
fi

if [ "$mode" = client ]; then
  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): ran the scripted demo instead."
fi
echo "Bad-debt report dialog (QLRP44), scripted demo:"
echo "  steps run:             $out/steps.json"
echo "  page 1 screenshot:     $out/page1.png"
echo "  page 2 screenshot:     $out/page2.png"
echo "  lookup window:         $out/lookup.png"
echo "  component tree (JSON): $out/dialog.json"
echo "  client's answer:       $out/result.json  (events, Execute, ResultCode, the job key, each step, windows answered)"
echo "  job as stored:         $out/job.json  (qlrp-admin job ${key:-KEY})"
echo "  ERP database:          $sample/server/Data/demo.sqlite3"
if [ "$status" -ne 0 ]; then
  echo "Some steps did not succeed (exit code $status); see $out/result.json and $out/client.log." >&2
  exit "$status"
fi
