#!/usr/bin/env bash
# Prints the configuration store's figures under Wine: for N = 100, 1 000 and
# 10 000 sessions, plain and encrypted, the read of whole sessions and the
# dashboard's card read, the steps of reading and writing the file one by
# one, one save and a password change, each in a process of its own; other
# counts as arguments (bench/run_store_bench.sh 0 100).
# Build first with ./test.sh (or tools/build.sh win).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh
prepare_wine_prefix

exe=build/win/bench/store_bench.exe
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="Z:$(echo "$work" | tr / '\\')"
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100 1000 10000)
for mode in plain encrypted; do
  for n in "${counts[@]}"; do
    wine "$exe" "$folder" "$n" "$mode" generate >/dev/null
    for phase in read cards stages save rekey; do
      # rekey leaves the file under another password: regenerate after it
      wine "$exe" "$folder" "$n" "$mode" "$phase"
    done
  done
done
