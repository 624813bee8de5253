# Sourced by the end-to-end sound tests: a scratch folder, `fail`, and a private PulseAudio
# daemon with a null sink "kv" (its own runtime folder and home, so parallel runs and the user's
# own server are left alone); the checks of an analysis, and recording the sink's monitor while a
# command plays. The sourcing script keeps the pids of its own background jobs in `tone_pid`;
# every job is stopped and the scratch folder removed at exit.

work=$(mktemp -d)
pa_pid="" keep_pid="" rec_pid="" tone_pid=""
cleanup() {
  for pid in $tone_pid $rec_pid $keep_pid $pa_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $tone_pid $rec_pid $keep_pid $pa_pid; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -n "${measured:-}" ] && echo "$measured" >&2
  exit 1
}

export XDG_RUNTIME_DIR=$work/run HOME=$work/home
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" && chmod 700 "$XDG_RUNTIME_DIR"
unset KELVORA_AUDIO PULSE_SERVER KELVORA_MEDIA_SINK
command -v pulseaudio >/dev/null || fail "pulseaudio is not installed (scripts/install-deps)"
pulseaudio --daemonize=no --exit-idle-time=-1 -n \
  --load="module-null-sink sink_name=kv" --load=module-native-protocol-unix \
  --log-target="file:$XDG_RUNTIME_DIR/pulse.log" &
pa_pid=$!
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || fail "PulseAudio did not start"
# Without a stream the idle sink drops the start of each new one from its monitor.
pacat --raw /dev/zero &
keep_pid=$!

# Waits until FILE holds at least BYTES; fails after 10 s by the clock, however often it looked.
grows_to() {  # grows_to FILE BYTES
  local deadline=$((SECONDS + 10))
  while [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -lt "$2" ]; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# Records the sink's monitor into OUT (a WAV file) while COMMAND runs; returns the command's status.
# The recorder's first block comes late on an idle sink, so the command starts once it has
# arrived; after it, the recording takes 0.3 s more of the monitor (52920 bytes), which holds
# what was still in the server's buffers when the command returned.
record_while() {  # record_while OUT COMMAND...
  local out=$1 status=0 played
  shift
  rm -f "$out"
  parecord --device=kv.monitor --channels=2 --rate=44100 --format=s16le --file-format=wav "$out" &
  rec_pid=$!
  grows_to "$out" 8193 || fail "parecord recorded nothing"
  "$@" || status=$?
  if [ "$status" -eq 0 ]; then
    played=$(stat -c %s "$out")
    grows_to "$out" $((played + 52920)) || fail "parecord stopped recording"
  fi
  kill -INT "$rec_pid"
  wait "$rec_pid" || true
  rec_pid=""
  return "$status"
}

# Waits until the sink's monitor carries sound (an RMS level over 0.1 in a tenth of a second of
# it); fails after 10 s by the clock.
wait_for_sound() {
  local deadline=$((SECONDS + 10)) level
  while :; do
    level=$(parec --device=kv.monitor --channels=2 --rate=44100 --format=s16le 2>/dev/null |
      head -c 17640 | sox -t raw -r 44100 -e signed -b 16 -c 2 - -n stat 2>&1 |
      sed -n 's/^RMS *amplitude: *//p') || true
    awk -v l="${level:-0}" 'BEGIN { exit !(l > 0.1) }' && return 0
    [ "$SECONDS" -lt "$deadline" ] || fail "no sound on the sink's monitor"
  done
}

# The first playback stream on a fresh server has been seen to stall for a second or more in its
# first blocks; one unrecorded play of silence by KELVORA_CLI gets that behind us.
play_first_stream() {  # play_first_stream KELVORA_CLI
  sox -n -r 44100 -c 2 -b 16 "$work/silence.wav" trim 0 0.3
  "$1" play "$work/silence.wav" || fail "kelvora-cli play of silence failed"
}

# The value NAME in an analysis (NAME=VALUE lines).
value() { sed -n "s/^$1=//p" <<<"$2"; }
measured="" # the analysis being checked, shown with a failure
check() {   # check NAME VALUE LOW HIGH
  awk -v v="$2" -v lo="$3" -v hi="$4" 'BEGIN { exit !(v >= lo && v <= hi) }' ||
    fail "$1 = $2, expected $3 .. $4"
  echo "ok: $1 = $2"
}
