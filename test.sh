#!/usr/bin/env bash
# Builds both trees and runs every test level through CTest: the native unit
# tests and fuzzers, then the Windows tests under Wine on a private X display.
set -euo pipefail
cd "$(dirname "$0")"
source tools/common.sh

ensure_packages
# The Windows build runs its icon tool under Wine, in the project's prefix.
prepare_wine_prefix
build_native
build_windows

start_xvfb
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  stop_xvfb
}
trap cleanup EXIT
# One Wine server for the whole run. Its system processes start with this
# first command, and its desktop is held from here to the end, away from
# CTest's output pipes, which they would otherwise hold open until CTest's
# time-out.
wineserver -p >/dev/null 2>&1 || true
wine cmd /c exit >/dev/null 2>&1 || true
hold_wine_desktop

# One CTest run over both trees, so that it ends with one summary line.
cat > "$ZELTO_BUILD/CTestTestfile.cmake" <<CTEST
subdirs("native")
subdirs("win")
CTEST
ctest --test-dir "$ZELTO_BUILD" --output-on-failure -j2 "$@"
