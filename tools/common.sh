# Shared by run.sh, test.sh and the tools: packages, builds, the Wine prefix
# and a private X display. Source it from the repository root.

ZELTO_ROOT=$(pwd)
ZELTO_BUILD=$ZELTO_ROOT/build
export WINEPREFIX=$ZELTO_BUILD/wineprefix
export WINEDEBUG=-all
# No Mono or Gecko install prompts in the project's prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="

ZELTO_PACKAGES=(
  cmake ninja-build clang libclang-rt-14-dev googletest libgtest-dev
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  wine wine64 xvfb xauth x11-utils xdotool imagemagick python3
  zlib1g-dev libssl-dev openssl libz-mingw-w64-dev gcc
  tigervnc-standalone-server tigervnc-tools x11vnc x11-apps x11-xserver-utils xclip xterm
)

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
  local missing=()
  for package in "${ZELTO_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

build_native() {
  cmake -S "$ZELTO_ROOT" -B "$ZELTO_BUILD/native" -G Ninja \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$ZELTO_BUILD/native"
}

build_windows() {
  cmake -S "$ZELTO_ROOT" -B "$ZELTO_BUILD/win" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$ZELTO_ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DZELTO_WINEPREFIX="$WINEPREFIX" >/dev/null
  cmake --build "$ZELTO_BUILD/win" "$@"
}

# The project's own Wine prefix, made once. Without a window manager Wine
# waits 2 s at every window destruction unless the X11 driver is unmanaged.
prepare_wine_prefix() {
  if [ ! -f "$WINEPREFIX/.zelto-ready" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.zelto-ready"
  fi
}

# Keeps Wine's desktop up until the Wine server ends, so that no test starts
# a desktop process that would hold on to the test's output (see
# tests/win/hold_desktop.cpp). Needs the Windows build and a display.
hold_wine_desktop() {
  local ready=$ZELTO_BUILD/win/hold_desktop.ready
  rm -f "$ready"
  wine "$ZELTO_BUILD/win/tests/win/hold_desktop.exe" "$(winepath -w "$ready")" </dev/null >/dev/null 2>&1 &
  for _ in $(seq 300); do
    [ -e "$ready" ] && return 0
    sleep 0.1
  done
  echo "warning: Wine's desktop did not come up; a test may wait on it to its time-out" >&2
}

# Starts Xvfb on a free display and exports DISPLAY; ZELTO_XVFB_PID names it.
start_xvfb() {
  local display
  for display in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] && continue
    Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    ZELTO_XVFB_PID=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$display" ] && break
      sleep 0.1
    done
    if kill -0 "$ZELTO_XVFB_PID" 2>/dev/null; then
      export DISPLAY=":$display"
      return 0
    fi
  done
  echo "could not start Xvfb" >&2
  return 1
}

stop_xvfb() {
  if [ -n "${ZELTO_XVFB_PID:-}" ]; then
    kill "$ZELTO_XVFB_PID" 2>/dev/null || true
    wait "$ZELTO_XVFB_PID" 2>/dev/null || true
    ZELTO_XVFB_PID=
  fi
}
