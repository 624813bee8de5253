#!/usr/bin/env bash
# kelvora-cli playlist from the outside, on the null device: the entries play in list order,
# each said as it starts; a missing entry or one Open cannot load is named and skipped and the list
# plays on (status 0); a file that is not a list is refused (status 1); no file is a usage error
# (status 2).
# Usage: cli_playlist_test.sh KELVORA_CLI
set -euo pipefail
cli=$1
work=$(mktemp -d)
# Only this shell tidies: a job killed before it has started its command would run the trap too.
trap '[ "$BASHPID" = "$$" ] && rm -rf "$work"' EXIT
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

# A track that Open cannot load is named with Open's message and its reasons (the WAV reader's,
# then the importer's), and skipped; the rows after it play.
printf 'not a wave file\n%.0s' $(seq 40) >"$work/corrupt.wav"
printf '%s\r\n' "$work/three.wav" "$work/corrupt.wav" "$work/three.wav" >"$work/bad.plf"
status=0
timeout 30 "$cli" playlist "$work/bad.plf" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "corrupt row: status $status: $(cat "$work/err")"
expected=$(printf 'Playing 1: %s\nPlaying 2: %s\nPlaying 3: %s' "$work/three.wav" \
  "$work/corrupt.wav" "$work/three.wav")
[ "$(cat "$work/out")" = "$expected" ] || fail "corrupt row: played $(cat "$work/out")"
expected=$(printf 'Not a valid WAV file!\nPlay list track could not be opened, skipped: %s\n%s' \
  "$work/corrupt.wav" "It has no RIFF/WAVE header. Format not recognised. This appears to be a text file")
[ "$(cat "$work/err")" = "$expected" ] || fail "corrupt row said: $(cat "$work/err")"
echo "ok: a track Open cannot load is named with its reason and skipped"

# Files that are not play lists are refused at once (status 1), the message naming the file and
# the reason under it; nothing plays and nothing is written.
mkfifo "$work/pipe.plf"
ln -s /dev/zero "$work/zero.plf"
mkdir "$work/folder.plf"
{
  printf '%s\r\n' "$work/three.wav"
  head -c $((5 * 1024 * 1024)) /dev/zero | tr '\0' 'x'
  printf '\r\n'
} >"$work/longline.plf"
while IFS='|' read -r name reason; do
  list="$work/$name"
  before=$(ls -A "$work" | sort)
  status=0
  timeout 10 "$cli" playlist "$list" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 1 ] || fail "$name: status $status"
  [ "$(head -n 1 "$work/err")" = "The play list $list cannot be read." ] ||
    fail "$name: said $(cat "$work/err")"
  [ "$(sed -n 2p "$work/err")" = "$reason" ] || fail "$name: reason $(sed -n 2p "$work/err")"
  [ ! -s "$work/out" ] || fail "$name: played $(cat "$work/out")"
  [ "$(ls -A "$work" | sort)" = "$before" ] || fail "$name: something was written"
done <<'ROWS'
pipe.plf|It is a named pipe (FIFO), not a regular file
zero.plf|It is a device, not a regular file
folder.plf|Is a directory
longline.plf|Line 2 is longer than any path (4096 bytes): it is not a play list
absent.plf|No such file or directory
ROWS
echo "ok: what is not a play list is refused with its reason"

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

# SIGINT and SIGTERM end the list at any moment with the signal's own status: at once, and once
# the first entry plays (it is said as it starts; the wait for that has a deadline of 10 s).
set -m
sox -n -r 44100 -c 2 -b 16 "$work/long.wav" synth 20 sine 440
printf '%s\r\n' "$work/long.wav" "$work/long.wav" >"$work/long.plf"
for sig in INT TERM; do
  for moment in "at once" "while playing"; do
    : >"$work/out"
    "$cli" playlist "$work/long.plf" >"$work/out" &
    pid=$!
    if [ "$moment" = "while playing" ]; then
      deadline=$((SECONDS + 10))
      until grep -q '^Playing 1: ' "$work/out"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
          kill "$pid"
          fail "SIG$sig $moment: the list did not start"
        fi
        sleep 0.01
      done
    fi
    kill -"$sig" "$pid"
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig $moment: status $status"
  done
done
set +m
echo "ok: signals end the list"

status=0
"$cli" playlist 2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "no list: status $status"
echo "ok: no list is a usage error"
