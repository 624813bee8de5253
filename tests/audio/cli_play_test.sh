#!/usr/bin/env bash
# kelvora-cli play from the outside, on the null device: SIGINT and SIGTERM end it promptly at
# any moment with the signal's own status, and under a memory limit it either plays (status 0,
# nothing on standard error) or says why and exits 1; it never crashes or hangs.
# Usage: cli_play_test.sh KELVORA_CLI
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
export KELVORA_AUDIO=null
# Background jobs of a shell without job control ignore SIGINT; a terminal's Ctrl-C does not.
set -m

sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 20 sine 440

now_ms() { date +%s%3N; }
for sig in INT TERM; do
  expected=$((128 + $(kill -l "$sig")))
  # From the first instant (before the file is open) to well into the sound, and in a loop.
  for delay in 0 0.01 0.05 0.2 1; do
    for mode in "" --loop; do
      "$cli" play $mode "$work/tone.wav" &
      pid=$!
      sleep "$delay"
      sent=$(now_ms)
      kill -"$sig" "$pid"
      status=0
      wait "$pid" || status=$?
      took=$(($(now_ms) - sent))
      [ "$status" -eq "$expected" ] ||
        fail "SIG$sig after ${delay}s ${mode:-play}: status $status, expected $expected"
      [ "$took" -lt 1500 ] || fail "SIG$sig after ${delay}s ${mode:-play}: ended after ${took} ms"
      echo "ok: SIG$sig after ${delay}s ${mode:-play}: status $status in ${took} ms"
    done
  done
done

# A sweep of address-space limits from too small to open the file to enough to play it.
sox -n -r 44100 -c 2 -b 16 "$work/big.wav" synth 300 sine 440
refused=0
for kb in $(seq 100000 10000 260000); do
  status=0
  (
    ulimit -v "$kb"
    exec timeout 20 "$cli" play --start-ms 1000 --length-ms 200 "$work/big.wav"
  ) 2>"$work/err" || status=$?
  case $status in
    0) [ ! -s "$work/err" ] || fail "limit ${kb} kB: status 0 with: $(cat "$work/err")" ;;
    1)
      [ -s "$work/err" ] || fail "limit ${kb} kB: status 1 without a message"
      refused=$((refused + 1))
      ;;
    *) fail "limit ${kb} kB: status $status: $(cat "$work/err")" ;;
  esac
  echo "ok: limit ${kb} kB: status $status $(head -c 80 "$work/err" | tr '\n' ' ')"
done
[ "$refused" -gt 0 ] || fail "no limit was too small: the sweep tests nothing"
echo "PASS"
