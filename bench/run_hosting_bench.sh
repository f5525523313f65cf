#!/usr/bin/env bash
# Prints the viewer hosting's figures under Wine with the contract viewer:
# click to fitted, window handles per open session, a fitting pass, the UI
# thread's longest busy stretch and closing with 50 viewers open. Needs an X
# display (starts Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh
build_windows --target hosting_bench >/dev/null
prepare_wine_prefix
start_xvfb
work=$(mktemp -d)
trap 'rm -rf "$work"; wineserver -k >/dev/null 2>&1 || true; stop_xvfb' EXIT
wine build/win/bench/hosting_bench.exe "Z:$(echo "$work" | tr / '\\')"
