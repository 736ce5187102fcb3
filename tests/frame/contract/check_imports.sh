#!/usr/bin/env bash
# The product DLL imports nothing but system DLLs and the host's own libraries.
set -euo pipefail
dll=$1; shift
allowed=" $* "
bad=0
while read -r name; do
  lower=$(echo "$name" | tr 'A-Z' 'a-z')
  case "$allowed" in *" $lower "*) ;; *) echo "unexpected import: $name"; bad=1 ;; esac
done < <(i686-w64-mingw32-objdump -p "$dll" | sed -n 's/^\s*DLL Name: //p')
exit $bad
