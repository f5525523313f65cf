#!/usr/bin/env bash
# The demo that ./run.sh shows: the program in a Wine prefix of its own
# (build/demo-prefix) whose configuration names a handful of sessions. Real
# VNC servers run on loopback for some of them (tools/demo_peers.py), so
# their cards turn online and a click opens the remote desktop in a tab
# through our own viewer; the others stay offline; one goes through a small
# repeater. Everything started here ends when the program closes.
#
# With no DISPLAY it runs on a virtual display of its own: it opens the
# "Clock" session with a click on its card, saves build/screenshot.png (the
# remote desktop in its tab), build/demo-dashboard.png,
# build/demo-preview.png (the card showing the running session) and, after
# opening "Terminal" from the keyboard, build/demo-wall.png (the wall of
# both sessions), and ends.
# Expects the program and vncviewer.exe built (run.sh does that).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh

exe=$ZELTO_BUILD/win/ZeltoVNCManager.exe
work=$ZELTO_BUILD/demo
mkdir -p "$work"

export WINEPREFIX=$ZELTO_BUILD/demo-prefix
prepare_wine_prefix
roaming=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming | head -n 1)
config="$roaming/ZeltoVNCManager/config.ini"

peers_pid=
cleanup() {
  if [ -n "$peers_pid" ]; then
    kill "$peers_pid" 2>/dev/null || true
    wait "$peers_pid" 2>/dev/null || true
  fi
  wineserver -k >/dev/null 2>&1 || true
  stop_xvfb
}
trap cleanup EXIT

# The peers write the configuration, start, and say "ready".
coproc PEERS { exec python3 tools/demo_peers.py "$config" "$work" 2>"$work/peers.log"; }
peers_pid=$PEERS_PID
if ! read -r -t 60 -u "${PEERS[0]}" ready || [ "$ready" != ready ]; then
  echo "The demo's servers did not start; see $work/peers.log" >&2
  exit 1
fi
echo "Demo: $(tail -n 1 "$work/peers.log")"

if [ -n "${DISPLAY:-}" ]; then
  wine "$exe" >/dev/null 2>&1
  exit 0
fi

# No display: a virtual one, a click on a card, screenshots.
start_xvfb
wine "$exe" >/dev/null 2>&1 &
window=
for _ in $(seq 100); do
  window=$(xdotool search --name "ZeltoVNC  Manager" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "The program's window did not appear" >&2; exit 1; }
# The alive check's first walk turns the cards of running servers online.
sleep 6
import -window root "$ZELTO_BUILD/demo-dashboard.png"
eval "$(xdotool getwindowgeometry --shell "$window")"
# The first card ("Clock"), right of the "Create new session" tile (title
# bar 38, tabs 34, heading 56, side margin 25, tile 298: at 96 DPI).
xdotool mousemove $((X + 25 + 298 + 146)) $((Y + 38 + 34 + 56 + 93)) click 1
# Until the remote desktop's blue fills a good part of the display.
for _ in $(seq 30); do
  sleep 1
  import -window root "$ZELTO_BUILD/screenshot.png"
  shown=$(convert "$ZELTO_BUILD/screenshot.png" -fuzz 6% -fill black +opaque "#2b5797" -fill white -opaque "#2b5797" \
    -format "%[fx:mean>0.1]" info:)
  [ "$shown" = 1 ] && break
done
[ "$shown" = 1 ] || echo "The remote desktop did not show in its tab; see build/screenshot.png" >&2
# Back to the dashboard tab: the session runs on in its card.
xdotool mousemove $((X + 30)) $((Y + 38 + 25)) click 1
sleep 3
import -window root "$ZELTO_BUILD/demo-preview.png"
# A second session from the keyboard: the search box, "term", Enter opens
# "Terminal"; back on the dashboard, Ctrl+Tab goes to the wall of both.
xdotool mousemove $((X + 954)) $((Y + 105)) click 1
sleep 0.5
xdotool type --delay 80 "term"
sleep 1
xdotool key Return
sleep 5
xdotool key ctrl+alt+Home
sleep 2
xdotool key ctrl+Tab
sleep 3
import -window root "$ZELTO_BUILD/demo-wall.png"
echo "No display: ran the demo on a virtual one; screenshots saved to build/screenshot.png," \
  "build/demo-dashboard.png, build/demo-preview.png and build/demo-wall.png"
