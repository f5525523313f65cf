#!/usr/bin/env bash
# Builds the program and our viewer and starts them under Wine on the
# current display.
#
#   ./run.sh            the demo (tools/demo.sh): the program in a Wine prefix
#                       of its own with a handful of sessions, some of them on
#                       real VNC servers on loopback
#   ./run.sh --empty    the program in the project's prefix, with its own
#                       configuration there
#   ./run.sh --package  builds the release zip,
#                       dist/ZeltoVNCManager-<version>-win64.zip
#
# With no display, the demo and --empty start a virtual one, save a
# screenshot to build/screenshot.png and end the program.
set -euo pipefail
cd "$(dirname "$0")"
source tools/common.sh

mode=demo
case "${1:-}" in
  "") ;;
  --empty) mode=empty ;;
  --package) mode=package ;;
  *) echo "usage: ./run.sh [--empty | --package]" >&2; exit 2 ;;
esac

ensure_packages
# The build draws the application icon under Wine: the prefix comes first.
prepare_wine_prefix
if [ "$mode" = package ]; then
  build_windows --target package
  exit 0
fi
build_windows --target ZeltoVNCManager vncviewer

if [ "$mode" = demo ]; then
  exec tools/demo.sh
fi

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
