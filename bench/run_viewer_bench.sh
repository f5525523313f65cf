#!/usr/bin/env bash
# Prints our viewer (vncviewer.exe under Wine) beside TigerVNC's own viewer
# (native xtigervncviewer) on one Xvnc on 127.0.0.1: time to the first whole
# frame, frames per second, bytes and viewer CPU time per frame while a test
# client repaints the whole screen, for Raw, Hextile, ZRLE, Tight and
# Tight+JPEG. See bench/viewer_bench.py for what is counted and how.
#
#   bench/run_viewer_bench.sh [--size 1280x720] [--seconds 10] [--warmup 2]
#                             [--rate 30] [--only ZRLE Tight ...]
#                             [--dump-jpeg DIR]  (our Tight+JPEG pictures, for jpeg_bench.exe)
#
# Installs what it needs beyond the project's packages (tigervnc-viewer,
# libx11-dev), builds vncviewer.exe in build/win and the test client in
# build/bench-viewer, and uses its own Xvfb and the project's Wine prefix.
# Takes about three minutes; prints figures, asserts no time.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh

ZELTO_PACKAGES+=(tigervnc-viewer libx11-dev gcc)
ensure_packages
build_windows --target vncviewer >/dev/null

work=$ZELTO_BUILD/bench-viewer
mkdir -p "$work"
cc -O2 -Wall -Wextra -Werror -o "$work/viewer_painter" bench/viewer_painter.c -lX11 -lm

prepare_wine_prefix
start_xvfb
cleanup() {
  # Only this prefix's wineserver (and with it the prefix's Windows processes).
  wineserver -k 2>/dev/null || true
  stop_xvfb
}
trap cleanup EXIT
# Keep the prefix's wineserver up between viewer starts, as the manager
# (a Wine process in the same prefix) does while it launches viewers.
wineserver -p

VIEWER_XSERVER_PID=$ZELTO_XVFB_PID timeout 900 python3 bench/viewer_bench.py \
  --viewer "$ZELTO_BUILD/win/vncviewer.exe" --painter "$work/viewer_painter" --work "$work/run" \
  --markdown "$work/table.md" "$@"
