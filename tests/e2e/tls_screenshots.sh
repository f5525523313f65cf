#!/usr/bin/env bash
# Screenshots of the status light's tooltips, the certificate dialog and the
# refused unencrypted connection in three styles (tests/e2e/tls_screenshots.py),
# for a person to look at. Usage: tests/e2e/tls_screenshots.sh [output folder]
# (default build/screenshots/tls). Runs in a Wine prefix and on an Xvfb
# display of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/common.sh
out=${1:-$ZELTO_BUILD/screenshots/tls}
build_windows --target ZeltoVNCManager vncviewer e2e_probe >/dev/null
python3 tests/e2e/tls_screenshots.py --manager "$ZELTO_BUILD/win/ZeltoVNCManager.exe" \
  --own-viewer "$ZELTO_BUILD/win/vncviewer.exe" --probe "$ZELTO_BUILD/win/tests/e2e/probe.exe" --out "$out"
