#!/usr/bin/env bash
# kelvora-cli play of WMA and CD tracks (a disc image written here) and record on the null
# devices, with their failures and usage errors.
# Usage: cli_media_test.sh KELVORA_CLI
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KELVORA_AUDIO=null
unset KELVORA_CD_DEVICE KELVORA_MEDIA_SINK
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
seconds() {  # seconds taken by the command
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>"$work/err" || return 1
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
}
within() {  # within NAME VALUE LOW HIGH
  awk -v v="$2" -v lo="$3" -v hi="$4" 'BEGIN { exit !(v >= lo && v <= hi) }' ||
    fail "$1 = $2, expected $3 .. $4"
  echo "ok: $1 = $2"
}

ffmpeg -v error -y -f lavfi -i 'sine=frequency=1000:duration=1.5' -ac 2 "$work/tone.wma"
t=$(seconds "$cli" play "$work/tone.wma") || fail "play of a WMA failed: $(cat "$work/err")"
# The play lasts the track: not cut short, and it ends. The upper bounds leave room for the media
# framework's start on a loaded machine.
within "WMA play time (s)" "$t" 1.4 6

# A disc of two tracks, 1 s and 2 s, as a BIN/CUE image.
sox -n -r 44100 -c 2 -b 16 -e signed -t raw "$work/disc.bin" synth 3 sine 1000
cat >"$work/disc.cue" <<CUE
FILE "disc.bin" BINARY
  TRACK 01 AUDIO
    INDEX 01 00:00:00
  TRACK 02 AUDIO
    INDEX 01 00:01:00
CUE
t=$(seconds "$cli" play "$work/Track02.cda" --cd-device "$work/disc.cue") ||
  fail "play of a CD track failed: $(cat "$work/err")"
within "CD track 2 play time (s)" "$t" 1.9 8
if "$cli" play "$work/Track01.cda" --cd-device "$work/none.cue" 2>"$work/err"; then
  fail "play without a disc succeeded"
fi
grep -qx "CD Player is not ready" "$work/err" || fail "no disc: $(cat "$work/err")"
echo "ok: no disc is not ready"
if "$cli" play "$work/tone.wma" --loop 2>/dev/null; then fail "a WMA was looped"; fi

"$cli" record "$work/rec.wav" --seconds 0.5 --rate 16000 --mono || fail "record failed"
[ "$(soxi -r "$work/rec.wav")" = 16000 ] || fail "recorded rate $(soxi -r "$work/rec.wav")"
[ "$(soxi -c "$work/rec.wav")" = 1 ] || fail "recorded channels"
"$cli" record "$work/rec8.wav" --seconds 0.5 --bits 8 || fail "8-bit record failed"
[ "$(soxi -b "$work/rec8.wav")" = 8 ] || fail "recorded bits $(soxi -b "$work/rec8.wav")"
echo "ok: record formats"
for bad in "--bits 12" "--rate 1234" "--seconds -1"; do
  status=0
  # shellcheck disable=SC2086
  "$cli" record "$work/bad.wav" $bad 2>/dev/null || status=$?
  [ "$status" = 2 ] || fail "record $bad exited $status, expected 2"
  [ ! -e "$work/bad.wav" ] || fail "record $bad wrote a file"
done
echo "ok: record usage errors"
echo PASS
