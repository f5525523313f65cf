#!/usr/bin/env bash
# Prints the figures of an import of a 10 000-row session table under Wine,
# plain and under a master password: parsing, the preview shown, the commit
# and its undo. Needs an X display (starts Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh
prepare_wine_prefix
start_xvfb
work=$(mktemp -d)
trap 'rm -rf "$work"; stop_xvfb' EXIT
folder="Z:$(echo "$work" | tr / '\\')"
for mode in plain encrypted; do
  rm -f "$work/config.ini"
  wine build/win/bench/import_bench.exe "$folder" "$mode"
done
