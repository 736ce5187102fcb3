#!/usr/bin/env bash
# The product imports from faults32.dll exactly the five entry points, by name.
set -euo pipefail
dll=$1
got=$(i686-w64-mingw32-objdump -p "$dll" |
  awk '/DLL Name:/ {in_f = (tolower($3) == "faults32.dll"); next}
       in_f && NF == 0 {in_f = 0}
       in_f && $1 ~ /^[0-9a-f]+$/ && NF >= 3 {print $3}' | sort | tr '\n' ' ')
want="GetErrorInfoPtr GetErrorInfoSize OutStringToLog ProcessErrorRec SetLogFileInfo "
if [ "$got" != "$want" ]; then
  echo "faults32.dll imports: '$got', expected '$want'"
  exit 1
fi
