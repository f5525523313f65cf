# Sourced by the screenshot scripts that picture the real program: a Wine
# prefix of their own under Xvfb, a configuration of sessions in a style, and
# the program's window as xdotool finds it. Expects tools/common.sh sourced.

# Starts Xvfb for the prefix $ZELTO_BUILD/<name> and sets `config` to the
# program's configuration file in it.
start_program_prefix() {  # prefix name
  export WINEPREFIX=$ZELTO_BUILD/$1
  prepare_wine_prefix
  start_xvfb
  trap 'wineserver -k >/dev/null 2>&1 || true; stop_xvfb' EXIT
  local roaming
  roaming=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming | head -n 1)
  config="$roaming/ZeltoVNCManager/config.ini"
  mkdir -p "$(dirname "$config")"
}

# A plain configuration of `count` sessions with mixed flags, in `style`.
write_sessions() {  # count, style name
  {
    printf '[ZeltoViewer]\r\ne=ZeltoVNC Manager configuration\r\n'
    local i
    for i in $(seq 1 "$1"); do
      # Loopback addresses only: the program probes its sessions' hosts.
      printf '[Server %02d]\r\nhost=127.0.0.%d:5900\r\nuseEncryption=%d\r\nviewOnly=%d\r\nuseRepeater=%d\r\nrepeater=127.0.1.1:5500\r\n' \
        "$i" "$i" $((i % 2)) $((i % 3 == 0)) $((i % 4 == 0))
    done
    printf '[theme]\r\ntheme=%s\r\n' "$2"
  } | iconv -f utf-8 -t utf-16 > "$config"
}

# The X window of the program's main window, once it is there.
window_id() {
  local id
  for _ in $(seq 50); do
    id=$(xdotool search --name "ZeltoVNC  Manager" 2>/dev/null | head -n 1) && [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.2
  done
  return 1
}
