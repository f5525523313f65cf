#!/usr/bin/env bash
# The release zip on a machine with nothing installed: unpacked into a fresh
# Wine prefix, ZeltoVNCManager.exe starts from there up to its main window;
# both programs carry the release's version and the application icon and
# import nothing but Windows' own libraries.
#
#   starts_from_zip.sh <zip> <version> <package_probe.exe> <objdump>
#
# Needs an X display (test.sh starts Xvfb). Makes its own prefix in a
# temporary folder, ends the processes it started (the program by pid, the
# rest with that prefix's wineserver) and deletes the folder.
set -euo pipefail
zip=$(realpath "$1") version=$2 probe=$(realpath "$3") objdump=$4

if [ -z "${DISPLAY:-}" ]; then
  echo "no X display: run through ./test.sh" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zelto-package.XXXXXX")
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
program=
cleanup() {
  if [ -n "$program" ]; then kill "$program" 2>/dev/null || true; fi
  if [ -d "$WINEPREFIX" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {  # check <description> <command...>
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}

# The zip holds exactly the release's files, side by side.
expected="FIRST-STEPS.txt LICENSE README.md ZeltoVNCManager.exe vncviewer.exe"
listed=$(python3 -c 'import sys, zipfile; print(" ".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
check "the zip holds $expected (holds: $listed)" test "$listed" = "$expected"

# Unpacked into a prefix that has seen nothing but its own first start.
echo "making a fresh Wine prefix in $WINEPREFIX"
mkdir -p "$WINEPREFIX"
timeout 180 wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
timeout 60 wineserver -w
folder=$WINEPREFIX/drive_c/ZeltoVNCManager
mkdir -p "$folder"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$folder"

for exe in ZeltoVNCManager.exe vncviewer.exe; do
  if [ ! -f "$folder/$exe" ]; then
    check "$exe is in the zip" false
    continue
  fi
  imports=$("$objdump" -p "$folder/$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
  foreign=$(echo "$imports" | tr ' ' '\n' | grep -v -x -E '(kernel32|user32|gdi32|gdiplus|comctl32|comdlg32|uxtheme|dwmapi|shell32|ole32|oleaut32|oleacc|crypt32|secur32|bcrypt|ws2_32|windowscodecs|advapi32|msvcrt|shlwapi|winmm|imm32|version|api-ms-win-[a-z0-9-]+)\.dll' | grep . || true)
  check "$exe imports only Windows' libraries ($imports)" test -z "$foreign"
done

# The program starts from the unpacked folder on an empty application-data
# folder, up to its main window (two blanks in the caption).
cd "$folder"
wine ZeltoVNCManager.exe >/dev/null 2>&1 &
program=$!
window=
for _ in $(seq 120); do
  window=$(xdotool search --onlyvisible --pid "$program" --name '^ZeltoVNC  Manager$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.5
done
check "ZeltoVNCManager.exe from the zip shows its main window" test -n "$window"
if [ -n "$window" ]; then
  eval "$(xdotool getwindowgeometry --shell "$window")"
  check "the main window is a window's size (${WIDTH}x${HEIGHT})" test "$WIDTH" -ge 400 -a "$HEIGHT" -ge 300
fi
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
program=

# What Windows reads of both files: the version resource and the icon.
for exe in ZeltoVNCManager.exe vncviewer.exe; do
  if timeout 60 wine "$probe" "$exe" "$version"; then
    echo "ok   $exe carries version $version and the application icon"
  else
    echo "FAIL $exe: version resource or icon (see above)"
    failures=$((failures + 1))
  fi
done

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
