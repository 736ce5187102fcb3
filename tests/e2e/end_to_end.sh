#!/usr/bin/env bash
# The product end to end: the stand-in host program loads the real plug-in,
# which finds the stand-in error and camera libraries beside it.
#
#   end_to_end.sh CASE WORK_DIR SAMPLE_JPEG HOST [EMULATOR]
#
# CASE: picture | camera_failure | no_uri | burst | damaged_picture | too_many_scans | secret.
# With an emulator (Wine) the paths handed to the host are Windows paths on
# drive Z:, the Unix root. The hostile pictures come from the program that
# JPEG_FIXTURE names, run like the host.
set -euo pipefail
case_name=$1 work=$2 sample=$3 host=$4 emulator=${5:-}

fail() {
  echo "FAIL ($case_name): $*" >&2
  echo "--- host output" >&2
  cat "$work/out.txt" >&2 || true
  exit 1
}

path() { if [ -n "$emulator" ]; then local p=${1//\//\\}; echo "Z:$p"; else echo "$1"; fi; }
uri() { if [ -n "$emulator" ]; then echo "file:///Z:$1"; else echo "file://$1"; fi; }

rm -rf "$work"
mkdir -p "$work/camera"
cp "$sample" "$work/camera/sample.jpg"
pictures=$work/pictures log=$work/own.log errors=$work/errors.log

run_host() {
  local rc=0
  FAULTS32_ERROR_LOG=$(path "$errors") $emulator "$host" \
    --log "$(path "$log")" --folder "$(path "$pictures")" "$@" >"$work/out.txt" 2>&1 || rc=$?
  tr -d '\r' <"$work/out.txt" >"$work/out.clean" && mv "$work/out.clean" "$work/out.txt"
  return $rc
}

# Little-endian unsigned integer of n bytes at offset in a file.
le() { od -An -tu"$3" -j"$2" -N"$3" --endian=little "$1" | tr -d ' '; }

# The own log: exactly the lines given, each matched as a pattern.
expect_log() {
  [ -f "$log" ] || fail "no own log"
  mapfile -t lines <"$log"
  [ ${#lines[@]} -eq $# ] || fail "own log has ${#lines[@]} lines, expected $#"
  local i=0
  for pattern in "$@"; do
    [[ ${lines[$i]} == $pattern ]] || fail "own log line $((i + 1)) is \"${lines[$i]}\", expected $pattern"
    i=$((i + 1))
  done
}

# Unloaded cleanly: released after DONEDLL; under Wine the module is gone
# and the callback is let go.
# Exactly one error report, matching the glob pattern $1.
expect_one_report() {
  [ -f "$errors" ] || fail "no error report"
  mapfile -t reports <"$errors"
  [ ${#reports[@]} -eq 1 ] || fail "${#reports[@]} reports, expected 1"
  [[ ${reports[0]} == $1 ]] || fail "report: ${reports[0]}"
}

expect_clean_unload() {
  grep -q '^DONEDLL' "$work/out.txt" || fail "no DONEDLL"
  grep -q '^unload: released' "$work/out.txt" || fail "the plug-in was not released"
  if [ -n "$emulator" ]; then
    grep -q "the plug-in is gone; references to the host's callback left: 0" "$work/out.txt" ||
      fail "the plug-in stayed loaded or kept the callback"
  fi
}

case $case_name in
picture)
  run_host --uri "$(uri "$work/camera/sample.jpg")" --width 64 --height 48 \
    --visit 70000 --order 4660 || fail "the host answered $?"
  bmp=$pictures/4464_18.bmp
  [ -f "$bmp" ] || fail "no $bmp"
  [ ! -e "$pictures/4464_18.jpg" ] || fail "the JPEG was not deleted"
  [ "$(head -c2 "$bmp")" = BM ] || fail "not a BMP"
  size=$(stat -c %s "$bmp")
  bits=$(le "$bmp" 28 2)
  [ "$bits" = 24 ] || [ "$bits" = 32 ] || fail "$bits bits per pixel"
  stride=$(((64 * bits + 31) / 32 * 4))
  for field in "2 4 $size" "10 4 54" "14 4 40" "18 4 64" "22 4 48" "26 2 1"; do
    set -- $field
    [ "$(le "$bmp" "$1" "$2")" = "$3" ] || fail "header field at $1 is $(le "$bmp" "$1" "$2"), expected $3"
  done
  [ "$size" -eq $((54 + stride * 48)) ] || fail "$size bytes for 64 x 48 at $bits bits"
  expect_log '*. Interface initialized ver 4' '*> Destroy' '*< Destroy'
  [ ! -e "$errors" ] || fail "error reports: $(cat "$errors")"
  expect_clean_unload
  ;;
camera_failure)
  # The message from a UTF-8 file with a byte order mark and a declaration.
  printf '\xEF\xBB\xBF<?xml version="1.0" encoding="UTF-8"?><a><Order visit="70000" orderIdent="4660"/></a>' \
    >"$work/message.xml"
  run_host --uri "$(uri "$work/camera/missing.jpg")" --xml-file "$(path "$work/message.xml")" ||
    fail "the host answered $?"
  [ ! -e "$pictures/4464_18.bmp" ] || fail "a bitmap without a camera picture"
  expect_log '*. Interface initialized ver 4' \
    'Error at procedure getImageByURI(*missing.jpg, *4464_18.jpg): (1) Cannot read picture *missing.jpg' \
    '*> Destroy' '*< Destroy'
  expect_one_report '*Pixcatch interface: Bitmap Scale: *4464_18.jpg*'
  expect_clean_unload
  ;;
no_uri)
  rc=0
  run_host --visit 70000 --order 4660 || rc=$?
  [ "$rc" = 1 ] || fail "the host answered $rc, expected 1"
  grep -q '^GetQV3ClientInterface(version 11, interface 1): 13, version 11, no interface' "$work/out.txt" ||
    fail "the request was not refused with 13"
  expect_log '*. Interface initialized ver 4' '*> Destroy' '*< Destroy'
  [ ! -e "$errors" ] || fail "error reports: $(cat "$errors")"
  expect_clean_unload
  ;;
burst)
  # Thirty updates while the camera holds the first one's call: the rest
  # follow straight on, well before a one-minute wait could end.
  updates=()
  for visit in $(seq 1001 1030); do updates+=(--visit "$visit" --order 0); done
  run_host --uri "$(uri "$work/camera/sample.jpg")" --hold-camera "${updates[@]}" --timeout 30 ||
    fail "the host answered $?"
  grep -q '^the camera holds its call' "$work/out.txt" || fail "the burst did not meet a busy camera"
  for visit in $(seq 1001 1030); do
    [ -f "$pictures/${visit}_0.bmp" ] || fail "no ${visit}_0.bmp"
    [ ! -e "$pictures/${visit}_0.jpg" ] || fail "${visit}_0.jpg was not deleted"
  done
  expect_log '*. Interface initialized ver 4' '*> Destroy' '*< Destroy'
  [ ! -e "$errors" ] || fail "error reports: $(cat "$errors")"
  expect_clean_unload
  ;;
damaged_picture | too_many_scans)
  # The camera serves a picture that libjpeg would decode with a warning only,
  # or one that would hold the worker for thousands of scans.
  picture=$work/camera/hostile.jpg
  if [ "$case_name" = damaged_picture ]; then
    $emulator "$JPEG_FIXTURE" damaged "$(path "$picture")" || fail "no fixture"
    message='JPEG error #116'
  else
    $emulator "$JPEG_FIXTURE" scans 2000 "$(path "$picture")" || fail "no fixture"
    message='JPEG error #16'
  fi
  run_host --uri "$(uri "$picture")" --xml '<a><Order visit="70000" orderIdent="4660"/></a>' ||
    fail "the host answered $?"
  [ ! -e "$pictures/4464_18.bmp" ] || fail "a bitmap from a hostile picture"
  cmp -s "$picture" "$pictures/4464_18.jpg" || fail "the camera's JPEG did not stay as it was"
  expect_log '*. Interface initialized ver 4' '*> Destroy' '*< Destroy'
  expect_one_report "*Pixcatch interface: Bitmap Scale: $message |*"
  expect_clean_unload
  ;;
secret)
  # The stand-in camera fails on http and repeats the URI in its text.
  secret_uri='http://admin:s3cr3t@cam.invalid:8080/snapshot.cgi?user=admin&pwd=t0ps3cr3t&email=a@b.c'
  logged_uri='http://admin:***@cam.invalid:8080/snapshot.cgi?user=admin&pwd=***&email=a@b.c'
  run_host --uri "$secret_uri" --xml '<a><Order visit="70000" orderIdent="4660"/></a>' ||
    fail "the host answered $?"
  expect_log '*. Interface initialized ver 4' \
    "Error at procedure getImageByURI(${logged_uri//\*/\\*}, *4464_18.jpg): (2) Unsupported URI scheme: ${logged_uri//\*/\\*}" \
    '*> Destroy' '*< Destroy'
  [ -f "$errors" ] || fail "no error report"
  ! grep -q 's3cr3t' "$log" "$errors" "$work/out.txt" || fail "a secret reached the log or a report"
  expect_clean_unload
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "ok ($case_name)"
