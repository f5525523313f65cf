#!/usr/bin/env bash
# Prints the shared frame's CPU cost under Wine: a viewer process painting
# 1000 x 600 five times a second inside a host window that draws its frame,
# next to the same viewer painting itself. Needs an X display (starts Xvfb).
# Usage: bench/run_frame_bench.sh [seconds per row]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh
build_windows --target frame_bench >/dev/null
prepare_wine_prefix
start_xvfb
trap 'stop_xvfb' EXIT
wine build/win/bench/frame_bench.exe "$@"
