#!/usr/bin/env bash
# kelvora-cli render and play --fx from the outside: the offline level checks (equaliser and
# compressor), a render without effects that is an exact copy, and usage errors (values outside
# their ranges among them).
# Usage: cli_render_test.sh PATH-TO-kelvora-cli
set -uo pipefail

cli=${1:?usage: cli_render_test.sh PATH-TO-kelvora-cli}
for tool in sox cmp; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=86"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=87"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# RMS level in dB of the last second of a file.
rms_db() { sox "$1" -n trim 1 stats 2>&1 | awk '/^RMS lev dB/ {print $4}'; }
# near A B TOL: |A - B| <= TOL
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'; }

# A 1 kHz tone with an RMS level of -20 dB (amplitude -17 dB).
sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 2 sine 1000 gain -17 || exit 1
sox -n -r 22050 -c 1 -b 8 "$work/mono8.wav" synth 1 sine 440 gain -6 || exit 1
base=$(rms_db "$work/tone.wav")

"$cli" render "$work/tone.wav" "$work/eq.wav" --fx eq:center=1000,gain=6,bandwidth=12 ||
  fail "render eq: status $?"
level=$(rms_db "$work/eq.wav")
near "$level" "$(awk -v b="$base" 'BEGIN { print b + 6 }')" 0.5 ||
  fail "equaliser +6 dB at 1 kHz: $base dB became $level dB"

# 20 dB over a threshold of -40 dB at ratio 4: 15 dB less, plus the 5 dB gain.
"$cli" render "$work/tone.wav" "$work/comp.wav" \
  --fx compressor:threshold=-40,ratio=4,gain=5,attack=10,release=100,predelay=0 ||
  fail "render compressor: status $?"
level=$(rms_db "$work/comp.wav")
near "$level" "$(awk -v b="$base" 'BEGIN { print b - 15 + 5 }')" 0.5 ||
  fail "compressor: $base dB became $level dB, not 10 dB less"

for f in tone mono8; do
  "$cli" render "$work/$f.wav" "$work/$f-copy.wav" || fail "render $f without effects: status $?"
  cmp -s <(sox "$work/$f.wav" -t raw -) <(sox "$work/$f-copy.wav" -t raw -) ||
    fail "render $f without effects changed the samples"
done
"$cli" render "$work/mono8.wav" "$work/mono8-fx.wav" --fx gargle:rate=20 --fx reverb ||
  fail "render an 8-bit mono file through two effects: status $?"

# A value outside its documented range is a usage error, said before anything runs: exit 2, the
# option and the value as typed, no output file.
"$cli" render "$work/tone.wav" "$work/bad.wav" --fx chorus:delay=50 2>"$work/err"
rc=$?
[ "$rc" -eq 2 ] || fail "chorus delay 50: status $rc"
grep -qx -- "--fx chorus:delay=50: The chorus delay: 50 is outside 0 to 20." "$work/err" ||
  fail "chorus delay 50: $(cat "$work/err")"
[ ! -e "$work/bad.wav" ] || fail "a refused render wrote its output"
KELVORA_AUDIO=null "$cli" play "$work/tone.wav" --fx compressor:attack=0 2>"$work/err"
rc=$?
[ "$rc" -eq 2 ] || fail "play with compressor attack 0: status $rc"
grep -qx -- "--fx compressor:attack=0: The compressor attack: 0 is outside 0.01 to 500." \
  "$work/err" || fail "play, attack 0: $(cat "$work/err")"

# The ends of the Feed back sliders (-100 and 100) are taken.
for fx in chorus:feedback=-100 flanger:feedback=100; do
  "$cli" render "$work/tone.wav" "$work/feedback.wav" --fx "$fx" 2>"$work/err" ||
    fail "--fx $fx: status $?: $(cat "$work/err")"
done

# Usage errors: exit 2.
for fx in echo eq:centre=100 eq:center= eq:center=abc "eq --fx eq"; do
  # shellcheck disable=SC2086
  "$cli" render "$work/tone.wav" "$work/usage.wav" --fx $fx 2>/dev/null
  rc=$?
  [ "$rc" -eq 2 ] || fail "--fx $fx: status $rc, not 2"
done
"$cli" render --help | grep -q "flanger: wetdry 0..100 (76)" || fail "render --help lists no ranges"

[ "$failures" -eq 0 ] && echo "cli_render_test: all passed"
exit $((failures > 0))
