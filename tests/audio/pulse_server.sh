# Sourced by the end-to-end sound tests: a scratch folder, `fail`, and a private PulseAudio
# daemon with a null sink "kv" (its own runtime folder and home, so parallel runs and the user's
# own server are left alone). The sourcing script keeps the pids of its own background jobs in
# `rec_pid` and `tone_pid`; every job is stopped and the scratch folder removed at exit.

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
