#!/usr/bin/env bash
# Prints the alive check's figures under Wine: for N = 10, 100 and 1 000
# cards whose servers answer on loopback and for 100 and 1 000 whose servers
# never answer, the time of one walk, the poll
# thread's CPU time per walk and the longest busy stretch of the UI thread's
# message loop. Needs an X display (starts Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh
prepare_wine_prefix
start_xvfb
trap 'stop_xvfb' EXIT
wine build/win/bench/reach_bench.exe "$@"
