#!/usr/bin/env bash
# Prints the wall's figures under Wine with 4, 16 and 36 live tiles of the
# contract viewer at five updates a second: UI thread CPU, the UI loop's
# longest busy stretch, memory. Needs an X display (starts Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh
build_windows --target wall_bench >/dev/null
prepare_wine_prefix
start_xvfb
work=$(mktemp -d)
trap 'rm -rf "$work"; wineserver -k >/dev/null 2>&1 || true; stop_xvfb' EXIT
wine build/win/bench/wall_bench.exe "Z:$(echo "$work" | tr / '\\')" "${1:-5}"
