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
  record_while "$work/rec.wav" "$cli" play "$@" || fail "kelvora-cli play $* failed"
  "$analyse" "$work/rec.wav"
}

sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 1.2 sine 1000 gain -6
play_first_stream "$cli"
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
