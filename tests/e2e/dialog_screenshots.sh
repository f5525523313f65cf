#!/usr/bin/env bash
# Screenshots of the session editor and the password dialogs in all seven
# styles, at 100 % and 150 %, for a person to look at: among them the editor
# after switching to Repeater and back (as it repaints itself, not forced) and
# with a stored session's locked name. Usage:
# tests/e2e/dialog_screenshots.sh [output folder] (default build/screenshots).
# Runs in a Wine prefix of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/common.sh
out=${1:-$ZELTO_BUILD/screenshots}
mkdir -p "$out"
build_windows --target dialog_gallery >/dev/null
gallery=$ZELTO_BUILD/win/tools/dialog_gallery.exe

export WINEPREFIX=$ZELTO_BUILD/e2e-prefix
prepare_wine_prefix
start_xvfb
trap 'wine reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1 || true; wineserver -k >/dev/null 2>&1 || true; stop_xvfb' EXIT

for percent in 100 150; do
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $((96 * percent / 100)) /f >/dev/null 2>&1
  wineserver -k >/dev/null 2>&1 || true
  mkdir -p "$out/dialogs-$percent"
  wine "$gallery" "$(winepath -w "$out/dialogs-$percent")" >/dev/null
done
echo "Screenshots in $out/dialogs-100 and $out/dialogs-150"
