#!/usr/bin/env bash
# Screenshots of the real program under Xvfb, for a person to look at: the
# dashboard with ten sessions in every style, the side panel open, the title
# bar with the pointer on a button, the style chooser's list open, and the
# window at 150 % (where it must stay on a 1600-pixel screen). The dialogs are
# pictured by tests/e2e/dialog_screenshots.sh. Usage: tests/e2e/screenshots.sh [output folder]
# (default build/screenshots). Runs in a Wine prefix of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/common.sh
out=${1:-$ZELTO_BUILD/screenshots}
mkdir -p "$out"
build_windows --target ZeltoVNCManager >/dev/null
exe=$ZELTO_BUILD/win/ZeltoVNCManager.exe

source tests/e2e/program_screens.sh
start_program_prefix e2e-prefix
write_config() { write_sessions 10 "$1"; }  # style name

shoot() {  # name, style, [panel | chooser | hover-close | hover-minimize | press-menu-and-leave]
  write_config "$2"
  wine "$exe" >/dev/null 2>&1 &
  local id width scale
  id=$(window_id)
  sleep 1.5
  width=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
  scale=${ZELTO_SCALE:-100}
  case "${3:-}" in
    panel|chooser)
      xdotool mousemove --window "$id" $((24 * scale / 100)) $((19 * scale / 100)) click 1
      sleep 0.7
      if [ "$3" = chooser ]; then
        # The chooser: in the side panel below the password button.
        xdotool mousemove --window "$id" $((100 * scale / 100)) $((145 * scale / 100)) click 1
        sleep 0.7
      fi
      ;;
    hover-close)
      xdotool mousemove --window "$id" $((width - 23 * scale / 100)) $((19 * scale / 100))
      sleep 0.7
      ;;
    hover-minimize)
      xdotool mousemove --window "$id" $((width - 115 * scale / 100)) $((19 * scale / 100))
      sleep 0.7
      ;;
    press-menu-and-leave)
      xdotool mousemove --window "$id" $((24 * scale / 100)) $((19 * scale / 100)) mousedown 1
      sleep 0.3
      xdotool mousemove --window "$id" $((300 * scale / 100)) $((19 * scale / 100))
      sleep 0.7
      ;;
  esac
  import -window root "$out/$1.png"
  xdotool mouseup 1 >/dev/null 2>&1 || true
  wineserver -k >/dev/null 2>&1 || true
  sleep 0.5
}

for style in "Windows" "Aqua Light Slate" "Glossy" "Tablet Light" "Windows10" "Windows10 Blue" "Windows10 SlateGray"; do
  shoot "dashboard-${style// /-}" "$style"
done
shoot "side-panel" "Windows10 Blue" panel
shoot "style-chooser-open" "Windows10 SlateGray" chooser
shoot "title-bar-hover-close" "Windows10" hover-close
shoot "title-bar-hover-minimize" "Glossy" hover-minimize
shoot "title-bar-menu-pressed-then-left" "Windows10" press-menu-and-leave

wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
wineserver -k >/dev/null 2>&1 || true
export ZELTO_SCALE=150
shoot "dashboard-150-percent" "Windows10"
shoot "style-chooser-open-150-percent" "Windows10 SlateGray" chooser
shoot "title-bar-hover-close-150-percent" "Windows10 Blue" hover-close
unset ZELTO_SCALE
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
echo "Screenshots in $out"
