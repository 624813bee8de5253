#!/usr/bin/env bash
# End to end through a real sound server for the media layer and the recorder: a PulseAudio
# daemon with a null sink; kelvora-cli play of an MP3 (GStreamer into the server) recorded from
# the sink's monitor by parecord, and kelvora-cli record of the monitor while a 1 kHz tone plays.
# Usage: e2e_media_test.sh KELVORA_CLI ANALYSE_RECORDING
set -euo pipefail
cli=$1
analyse=$2

# shellcheck source=pulse_server.sh
source "$(dirname "$0")/pulse_server.sh"

# An MP3 played through the media layer is heard as its tone.
sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 1.2 sine 1000 gain -6
ffmpeg -v error -y -i "$work/tone.wav" "$work/tone.mp3"
out=$work/heard.wav
record_while "$out" "$cli" play "$work/tone.mp3" || fail "kelvora-cli play of an MP3 failed"
heard=$("$analyse" "$out")
measured=$heard
check "MP3 tone frequency (Hz)" "$(value hz "$heard")" 995 1005
check "MP3 tone length (s)" "$(value sound_seconds "$heard")" 1.1 1.35
check "MP3 left level (dBFS)" "$(value left_db "$heard")" -10 -8

# kelvora-cli record of 3 s from the monitor (the default input) while a tone plays on.
sox -n -r 44100 -c 2 -b 16 "$work/long.wav" synth 20 sine 1000 gain -6
paplay "$work/long.wav" &
tone_pid=$!
wait_for_sound
"$cli" record "$work/rec.wav" --seconds 3 || fail "kelvora-cli record failed"
kill "$tone_pid" 2>/dev/null || true
wait "$tone_pid" 2>/dev/null || true
tone_pid=""
# The saved file puts 44 zero bytes before the samples.
check "recorded length (s)" "$(soxi -D "$work/rec.wav")" 2.999 3.001
recorded=$("$analyse" "$work/rec.wav")
measured=$recorded
check "recorded frequency (Hz)" "$(value hz "$recorded")" 995 1005
check "recorded left level (dBFS)" "$(value left_db "$recorded")" -10 -8
check "recorded right level (dBFS)" "$(value right_db "$recorded")" -10 -8
check "recorded tone length (s)" "$(value sound_seconds "$recorded")" 2.95 3.01
echo "PASS"
