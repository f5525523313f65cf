#!/usr/bin/env bash
# Screenshots of cards whose session is open, for a person to look at, in
# three styles: the first session runs on in its card's preview (our viewer
# tells it cannot reach its server), the second is open in its tab and its
# card says "Open". Reached by keyboard alone: Enter opens the focused card,
# Ctrl+Alt+Home goes back to the dashboard, Ctrl+Alt+PageUp to the previous
# tab. Usage: tests/e2e/open_card_screenshots.sh [output folder] (default
# build/screenshots/open-cards). Runs in a Wine prefix of its own.
#
# Without a window manager the X keyboard focus stays with the viewer's own
# window, which goes when the program embeds it: the script gives the X
# focus back to the program's window after each opening, as a click does.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/common.sh
out=${1:-$ZELTO_BUILD/screenshots/open-cards}
mkdir -p "$out"
build_windows --target ZeltoVNCManager vncviewer -j2 >/dev/null
exe=$ZELTO_BUILD/win/ZeltoVNCManager.exe

source tests/e2e/program_screens.sh
start_program_prefix e2e-open-cards-prefix

for style in "Windows" "Glossy" "Windows10 SlateGray"; do
  write_sessions 6 "$style"
  wine "$exe" >/dev/null 2>&1 &
  id=$(window_id)
  sleep 1.5
  xdotool mousemove 1 1
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  xdotool key --delay 300 Right Return     # the first session, in its tab
  sleep 2
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  xdotool key ctrl+alt+Home                 # back: it runs on in its card
  sleep 1
  xdotool key --delay 300 Right Return     # the second, in its tab
  sleep 2
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  xdotool key ctrl+alt+Prior                # the first session's tab
  sleep 1
  xdotool key ctrl+alt+Home                 # back: the second's card says "Open"
  sleep 1.5
  import -window root "$out/open-${style// /-}.png"
  wineserver -k >/dev/null 2>&1 || true
  sleep 0.5
done
echo "Screenshots in $out"
