#!/usr/bin/env bash
# Screenshots of the dashboard's keyboard and finding states, for a person to
# look at, in every style at 100 % and at 150 % (LogPixels 144): the focus
# ring on a card, a filter typed into the search box, a card's context menu
# and the undo bar after a card was removed. Usage:
# tests/e2e/dashboard_screenshots.sh [output folder] (default
# build/screenshots/dashboard). Runs in a Wine prefix of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/common.sh
out=${1:-$ZELTO_BUILD/screenshots/dashboard}
mkdir -p "$out"
build_windows --target ZeltoVNCManager -j2 >/dev/null
exe=$ZELTO_BUILD/win/ZeltoVNCManager.exe

source tests/e2e/program_screens.sh
start_program_prefix e2e-dashboard-prefix
write_config() { write_sessions 12 "$1"; }  # style name

# The dashboard has the keyboard focus at start: arrows move the focus ring
# between cards, letters go to the search box, Shift+F10 opens the focused
# card's menu, whose fourth item removes the card.
shoot() {  # file name, style, focus | filter | menu | undo
  write_config "$2"
  wine "$exe" >/dev/null 2>&1 &
  local id
  id=$(window_id)
  sleep 1.5
  # The pointer off the window, so no hover or tooltip mixes into the picture.
  xdotool mousemove 1 1
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  case "$3" in
    focus)
      xdotool key --window "$id" Right Right Down
      ;;
    filter)
      xdotool type --window "$id" --delay 80 "0.1"
      ;;
    menu)
      xdotool key --window "$id" Right shift+F10
      ;;
    undo)
      xdotool key --window "$id" Right shift+F10
      sleep 0.5
      xdotool key --window "$id" Down Down Down Down Return
      ;;
  esac
  sleep 0.8
  import -window root "$out/$1.png"
  wineserver -k >/dev/null 2>&1 || true
  sleep 0.5
}

styles=("Windows" "Aqua Light Slate" "Glossy" "Tablet Light" "Windows10" "Windows10 Blue" "Windows10 SlateGray")
for dpi in 96 144; do
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -k >/dev/null 2>&1 || true
  percent=$((dpi * 100 / 96))
  for style in "${styles[@]}"; do
    for state in focus filter menu undo; do
      shoot "${state}-${style// /-}-${percent}" "$style" "$state"
    done
  done
done
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
echo "Screenshots in $out"
