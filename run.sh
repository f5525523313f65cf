#!/usr/bin/env bash
# Builds the program and starts it under Wine on the current display. With no
# display it starts a virtual one, saves a screenshot to build/screenshot.png
# and ends the program.
set -euo pipefail
cd "$(dirname "$0")"
source tools/common.sh

# ./run.sh --package: builds the release zip, dist/ZeltoVNCManager-<version>-win64.zip.
if [ "${1:-}" = --package ]; then
  ensure_packages
  prepare_wine_prefix
  build_windows --target package
  exit 0
fi

ensure_packages
build_windows --target ZeltoVNCManager
prepare_wine_prefix
exe=$ZELTO_BUILD/win/ZeltoVNCManager.exe

if [ -n "${DISPLAY:-}" ]; then
  exec wine "$exe"
fi

start_xvfb
trap 'wineserver -k >/dev/null 2>&1 || true; stop_xvfb' EXIT
wine "$exe" &
program=$!
sleep 4
import -window root "$ZELTO_BUILD/screenshot.png"
echo "No display: ran the program on a virtual one; screenshot saved to build/screenshot.png"
kill "$program" 2>/dev/null || true
