#!/usr/bin/env bash
# End to end through a real sound server: a PulseAudio daemon with a null sink, kelvora-cli play
# through PortAudio (ALSA's pulse device), and the sink's monitor recorded with parecord.
# Checks the frequency of a 1 kHz tone, the level at Play Volume 0 (-30 dB), full left balance
# (the right channel silent) and a large document playing on across its two buffers.
# Usage: e2e_play_test.sh KELVORA_CLI ANALYSE_RECORDING
set -euo pipefail
cli=$1
analyse=$2

# shellcheck source=pulse_server.sh
source "$(dirname "$0")/pulse_server.sh"

# Records the monitor while kelvora-cli plays; prints the analysis.
record_play() {
  local out=$work/rec.wav
  rm -f "$out"
  parecord --device=kv.monitor --channels=2 --rate=44100 --format=s16le --file-format=wav "$out" &
  rec_pid=$!
  # The recorder's first block comes late on an idle sink; play only once it has arrived.
  local size=0
  for _ in $(seq 100); do
    size=$(stat -c %s "$out" 2>/dev/null || echo 0)
    [ "$size" -gt 8192 ] && break
    sleep 0.05
  done
  [ "$size" -gt 8192 ] || fail "parecord recorded nothing"
  "$cli" play "$@" || fail "kelvora-cli play $* failed"
  sleep 0.3
  kill -INT "$rec_pid"
  wait "$rec_pid" || true
  rec_pid=""
  "$analyse" "$out"
}

value() { sed -n "s/^$1=//p" <<<"$2"; }
measured=""  # the analysis being checked, shown with a failure
check() {  # check NAME VALUE LOW HIGH
  awk -v v="$2" -v lo="$3" -v hi="$4" 'BEGIN { exit !(v >= lo && v <= hi) }' ||
    fail "$1 = $2, expected $3 .. $4"
  echo "ok: $1 = $2"
}

sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 1.2 sine 1000 gain -6
sox -n -r 44100 -c 2 -b 16 "$work/silence.wav" trim 0 0.3
# The first playback stream on a fresh server has been seen to stall for a second or more in
# its first blocks; one unrecorded play gets that behind us.
"$cli" play "$work/silence.wav" || fail "kelvora-cli play of silence failed"
sox -n -r 22025 -c 1 -b 8 "$work/tone8.wav" synth 1.2 sine 1000 gain -6

full=$(record_play "$work/tone.wav")
measured=$full
check "tone frequency (Hz)" "$(value hz "$full")" 995 1005
check "tone length (s)" "$(value sound_seconds "$full")" 1.15 1.3
check "left level (dBFS)" "$(value left_db "$full")" -10 -8
check "right level (dBFS)" "$(value right_db "$full")" -10 -8
check "tone period error" "$(value worst_period_error "$full")" 0 0.05
full_db=$(value left_db "$full")

quiet=$(record_play "$work/tone.wav" --volume 0)
measured=$quiet
check "level at Play Volume 0 (dB)" \
  "$(awk -v a="$(value left_db "$quiet")" -v b="$full_db" 'BEGIN { print a - b }')" -30.5 -29.5

left=$(record_play "$work/tone.wav" --balance -100)
measured=$left
check "left level at full left (dB)" \
  "$(awk -v a="$(value left_db "$left")" -v b="$full_db" 'BEGIN { print a - b }')" -0.5 0.5
check "right level at full left (dBFS)" "$(value right_db "$left")" -200 -90

eight=$(record_play "$work/tone8.wav")
measured=$eight
check "8-bit mono 22025 Hz frequency (Hz)" "$(value hz "$eight")" 995 1005
check "8-bit mono 22025 Hz length (s)" "$(value sound_seconds "$eight")" 1.15 1.3
check "8-bit mono 22025 Hz period error" "$(value worst_period_error "$eight")" 0 0.05

# 290 s of 16-bit stereo 44100 Hz is 51,156,000 bytes: two buffers, the first ending at
# 283.447 s. A second from 283.0 s plays across the join.
sox -n -r 44100 -c 2 -b 16 "$work/large.wav" synth 290 sine 1000 gain -6
join=$(record_play "$work/large.wav" --start-ms 283000 --length-ms 1000)
measured=$join
check "large document sound length (s)" "$(value sound_seconds "$join")" 0.95 1.3
check "large document frequency (Hz)" "$(value hz "$join")" 995 1005
check "large document period error across the join" "$(value worst_period_error "$join")" 0 0.05
check "large document quietest 10 ms (dB)" "$(value quietest_window_db "$join")" -1 0
echo "PASS"
