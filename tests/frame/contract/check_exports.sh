#!/usr/bin/env bash
# The DLL exports exactly the given NAME=ORDINAL pairs, undecorated.
set -euo pipefail
dll=$1; shift
want=$(printf '%s\n' "$@" | sort)
have=$(i686-w64-mingw32-objdump -p "$dll" |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^\s*\[\s*\([0-9]*\)\] \(.*\)$/\2=\1/p' |
  awk -F= '{ print $1 "=" $2 + 1 }' | sort)
if [ "$want" != "$have" ]; then
  echo "expected:"; echo "$want"; echo "found:"; echo "$have"
  exit 1
fi
