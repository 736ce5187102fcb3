#!/usr/bin/env bash
# Every function the product DLL imports is one that Windows 2000 SP4
# exports, by the reviewed list: a new import is a decision, not an accident.
set -euo pipefail
dll=$1 list=$2
imports=$(i686-w64-mingw32-objdump -p "$dll" | awk '
  /DLL Name:/ {lib = tolower($3); next}
  lib && NF == 0 {lib = ""}
  lib && $1 ~ /^[0-9a-f]+$/ && NF >= 3 {print lib, $3}')
[ -n "$imports" ] || { echo "no imports read from $dll"; exit 1; }
bad=0
while read -r lib name; do
  grep -qxF "$lib $name" "$list" || { echo "not on the Windows 2000 list: $name from $lib"; bad=1; }
done <<<"$imports"
exit $bad
