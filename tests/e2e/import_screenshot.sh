#!/usr/bin/env bash
# A screenshot of the import preview, for a person to look at: the program
# started with "--import" on a small session table (VNC rows, an RDP row, a
# row with a bad port, a name the stored file holds in other letter case).
# Usage: tests/e2e/import_screenshot.sh [output folder] (default
# build/screenshots). Runs in a Wine prefix of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/common.sh
out=${1:-$ZELTO_BUILD/screenshots}
mkdir -p "$out"
build_windows --target ZeltoVNCManager >/dev/null

export WINEPREFIX=$ZELTO_BUILD/e2e-prefix
prepare_wine_prefix
start_xvfb
work=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"; stop_xvfb' EXIT

appdata=$(winepath -u "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')")
mkdir -p "$appdata/ZeltoVNCManager"
printf '\xff\xfe' > "$appdata/ZeltoVNCManager/config.ini"
printf '[lab]\r\nhost=lab.old\r\n' | iconv -f utf-8 -t utf-16le >> "$appdata/ZeltoVNCManager/config.ini"
printf 'Name;Hostname;Port;Protocol;Username;Password;Description\r\n%s\r\n%s\r\n%s\r\n%s\r\n%s\r\n%s\r\n' \
  'Office PC;office.example;5901;VNC;alice;s3cret;Front desk' 'Lab;10.0.0.7;;VNC;;;' \
  'Build box;build.example;5905;VNC;ci;;' 'Terminal server;ts.example;3389;RDP;;;' \
  '"Warehouse; east";wh.example;;vnc;"bob";;' 'Broken;bad host;x;VNC;;;' > "$work/sessions.csv"

wine "$ZELTO_BUILD/win/ZeltoVNCManager.exe" --import "$(winepath -w "$work/sessions.csv")" >/dev/null 2>&1 &
sleep 10
import -window root "$out/import-preview.png"
echo "Screenshot in $out/import-preview.png"
