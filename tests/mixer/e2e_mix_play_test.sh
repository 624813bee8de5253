#!/usr/bin/env bash
# A mix played end to end: kelvora-cli mix of two sox-made tones, then kelvora-cli play of the mix
# into a private PulseAudio null sink, its monitor recorded with parecord and measured.
# The two tracks are the same 1 kHz tone at -12 dBFS; track 2 goes to the left only, so the left
# channel carries both (6 dB louder) and the right one track 1 alone.
# Usage: e2e_mix_play_test.sh KELVORA_CLI ANALYSE_RECORDING
set -euo pipefail
cli=$1
analyse=$2

# shellcheck source=../audio/pulse_server.sh
source "$(dirname "$0")/../audio/pulse_server.sh"

sox -n -r 44100 -c 2 -b 16 "$work/one.wav" synth 1.2 sine 1000 gain -12
cp "$work/one.wav" "$work/two.wav"
"$cli" mix "$work/mix.wav" "$work/one.wav" "$work/two.wav" --level 2:100:0 ||
  fail "kelvora-cli mix failed"

play_first_stream "$cli"
out=$work/rec.wav
record_while "$out" "$cli" play "$work/mix.wav" || fail "kelvora-cli play of the mix failed"

measured=$("$analyse" "$out")
check "mix frequency (Hz)" "$(value hz "$measured")" 995 1005
check "mix length (s)" "$(value sound_seconds "$measured")" 1.15 1.3
# A sine at -12 dBFS peak is -15 dBFS RMS; two of them in phase, -9.
check "left level, both tracks (dBFS)" "$(value left_db "$measured")" -10 -8
check "right level, track 1 alone (dBFS)" "$(value right_db "$measured")" -16 -14
check "mix period error" "$(value worst_period_error "$measured")" 0 0.05
echo "PASS"
