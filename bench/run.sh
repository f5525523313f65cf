#!/usr/bin/env bash
# Runs every benchmark once and prints one table (also written to
# build/bench/results.md): for N = 0, 100, 1 000 and 10 000 sessions the
# start to the painted dashboard, working set and window handles next to an
# empty Win32 window started the same way (Wine's floor), one save and a
# password change; one alive-check walk; click to embedded with the contract
# viewer; our viewer's first frame and CPU per frame next to TigerVNC's on the
# same Xvnc (ZRLE and Tight only, 4 s measured each, to keep the run short).
# The raw output of each benchmark stays in build/bench/logs. About 3-5
# minutes on two cores; prints figures, asserts no time.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh

ensure_packages
build_windows -j2 --target store_bench dashboard_bench reach_bench hosting_bench vncviewer >/dev/null

out=$ZELTO_BUILD/bench
logs=$out/logs
rm -rf "$logs"
mkdir -p "$logs"
started=$(date +%s)

step() {
  local name=$1
  shift
  echo "== $name: $*" >&2
  local begin
  begin=$(date +%s)
  "$@" >"$logs/$name.txt" 2>"$logs/$name.err" || echo "$name failed (exit $?), see $logs/$name.err" >&2
  # The prefix's Wine server ends with the step: one left from a step
  # without a display cannot make windows on the next step's display.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  echo "   $(($(date +%s) - begin)) s" >&2
}

step dashboard bench/run_dashboard_bench.sh
step store bench/run_store_bench.sh 0 100 1000 10000
# One process per count: a second, larger count in the same process fails
# to create the dashboard's window (seen with 100 then 1 000).
step reach bash -c 'bench/run_reach_bench.sh 100 && bench/run_reach_bench.sh 1000'
step hosting bench/run_hosting_bench.sh
step viewer bench/run_viewer_bench.sh --only ZRLE Tight --seconds 4 --warmup 1
cp "$ZELTO_BUILD/bench-viewer/table.md" "$logs/viewer_table.md" 2>/dev/null || true

python3 bench/results_table.py "$logs" "$(($(date +%s) - started))" >"$out/results.md"
cat "$out/results.md"
