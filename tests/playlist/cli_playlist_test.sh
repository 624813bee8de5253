#!/usr/bin/env bash
# kelvora-cli playlist from the outside, on the null device: the entries play in list order,
# each said as it starts; a missing entry is named and skipped and the list plays on (status 0);
# a list that cannot be read is refused (status 1); no file is a usage error (status 2).
# Usage: cli_playlist_test.sh KELVORA_CLI
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
export KELVORA_AUDIO=null
unset KELVORA_CD_DEVICE KELVORA_MEDIA_SINK

sox -n -r 44100 -c 2 -b 16 "$work/one, two.wav" synth 1 sine 440
sox -n -r 22050 -c 1 -b 16 "$work/three.wav" synth 0.5 sine 660
printf '%s\r\n' "$work/gone.wav" "$work/one, two.wav" "\"$work/three.wav\"" >"$work/list.plf"

start=$(date +%s%3N)
status=0
timeout 30 "$cli" playlist "$work/list.plf" >"$work/out" 2>"$work/err" || status=$?
took=$(($(date +%s%3N) - start))
[ "$status" -eq 0 ] || fail "status $status: $(cat "$work/err")"
expected=$(printf 'Playing 2: %s\nPlaying 3: %s' "$work/one, two.wav" "$work/three.wav")
[ "$(cat "$work/out")" = "$expected" ] || fail "played: $(cat "$work/out")"
grep -qF "$work/gone.wav" "$work/err" || fail "the missing entry is not named: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "more than the skipped entry said: $(cat "$work/err")"
# A second and a half of sound plays through, each track to its end.
[ "$took" -ge 1400 ] || fail "the list took only ${took} ms"
echo "ok: two entries played, the missing one named and skipped (${took} ms)"

# A CD entry ends where its own track does, not where the disc does: a 2 s track 1 before a 20 s
# track 2.
sox -n -r 44100 -c 2 -b 16 -e signed-integer -L -t raw "$work/disc.bin" synth 22 sine 500
printf 'FILE "disc.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n' >"$work/disc.cue"
printf '  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n' >>"$work/disc.cue"
printf '%s\r\n' "$work/Track01.cda" "$work/three.wav" >"$work/cd.plf"
start=$(date +%s%3N)
status=0
KELVORA_CD_DEVICE="$work/disc.cue" KELVORA_MEDIA_SINK="fakesink sync=true" \
  timeout 60 "$cli" playlist "$work/cd.plf" >"$work/out" 2>"$work/err" || status=$?
took=$(($(date +%s%3N) - start))
[ "$status" -eq 0 ] || fail "CD list: status $status: $(cat "$work/err")"
expected=$(printf 'Playing 1: %s\nPlaying 2: %s' "$work/Track01.cda" "$work/three.wav")
[ "$(cat "$work/out")" = "$expected" ] || fail "CD list played: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "CD list said: $(cat "$work/err")"
[ "$took" -ge 2000 ] && [ "$took" -lt 10000 ] || fail "CD list took ${took} ms"
echo "ok: a CD entry ends with its track (${took} ms)"

# SIGINT and SIGTERM end the list at any moment with the signal's own status.
set -m
sox -n -r 44100 -c 2 -b 16 "$work/long.wav" synth 20 sine 440
printf '%s\r\n' "$work/long.wav" "$work/long.wav" >"$work/long.plf"
for sig in INT TERM; do
  for delay in 0 0.5; do
    "$cli" playlist "$work/long.plf" >/dev/null &
    pid=$!
    sleep "$delay"
    kill -"$sig" "$pid"
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig after ${delay}s: status $status"
  done
done
set +m
echo "ok: signals end the list"

status=0
"$cli" playlist "$work/absent.plf" 2>"$work/err" >/dev/null || status=$?
[ "$status" -eq 1 ] || fail "an absent list: status $status"
grep -qF "$work/absent.plf" "$work/err" || fail "an absent list is not named: $(cat "$work/err")"
echo "ok: an absent list is refused"

status=0
"$cli" playlist 2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "no list: status $status"
echo "ok: no list is a usage error"
