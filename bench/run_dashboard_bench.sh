#!/usr/bin/env bash
# Prints the program's start-up figures under Wine: for N = 0, 100, 1 000 and
# 10 000 sessions, plain and encrypted (password entered at the prompt), the
# time from process start to the painted dashboard, memory and window handles
# once idle, and the cost of a scroll step; each next to an empty window
# started the same way in the same run. Needs an X display (starts Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh
prepare_wine_prefix
start_xvfb
trap 'stop_xvfb' EXIT

exe=build/win/bench/dashboard_bench.exe
work=$(mktemp -d)
trap 'rm -rf "$work"; stop_xvfb' EXIT
folder="Z:$(echo "$work" | tr / '\\')"
for mode in plain encrypted; do
  for n in 0 100 1000 10000; do
    rm -f "$work/config.ini"
    [ "$n" -gt 0 ] && wine "$exe" "$folder" "$n" "$mode" generate
    wine "$exe" "$folder" "$n" "$mode" empty
    wine "$exe" "$folder" "$n" "$mode" dashboard
  done
done
