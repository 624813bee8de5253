#!/usr/bin/env bash
# kelvora-cli edit with many undo steps: twenty cuts of one second from a 10-minute stereo file,
# then twenty undo steps, give back the input sample for sample; a redo after them applies the
# first cut again; --no-undo runs without records; and every run leaves nothing of its history.
# Usage: cli_history_test.sh PATH-TO-kelvora-cli
set -uo pipefail

cli=${1:?usage: cli_history_test.sh PATH-TO-kelvora-cli}
for tool in sox cmp; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KELVORA_DATA_DIR="$work/data"
mkdir -p "$KELVORA_DATA_DIR"

# A sanitizer report must not pass for the status 1 of an expected failure.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=86"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=87"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

raw() {
  sox -D "$1" -t raw -e signed -b 16 - 2>/dev/null
}

# Ten minutes of stereo noise, made here.
in="$work/ten.wav"
sox -D -n -r 44100 -b 16 -c 2 "$in" synth 600 whitenoise vol 0.7 2>/dev/null ||
  { echo "FAIL: sox cannot make the input" >&2; exit 1; }

cuts=()
undos=()
for i in $(seq 0 19); do
  cuts+=("mark=$((20000 + 25000 * i)):1000" cut)
  undos+=(undo)
done

"$cli" edit "$in" "$work/back.wav" "${cuts[@]}" "${undos[@]}" 2>"$work/err"
rc=$?
[ "$rc" -eq 0 ] || fail "20 cuts and 20 undos: status $rc: $(cat "$work/err")"
raw "$in" >"$work/in.raw"
raw "$work/back.wav" >"$work/back.raw"
cmp -s "$work/in.raw" "$work/back.raw" || fail "20 cuts and 20 undos did not give back the input"

# The last undo's step redone is the first cut alone: the same as one cut.
"$cli" edit "$in" "$work/one.wav" "${cuts[@]:0:2}" 2>"$work/err" ||
  fail "one cut: $(cat "$work/err")"
"$cli" edit "$in" "$work/redo.wav" "${cuts[@]}" "${undos[@]}" redo 2>"$work/err" ||
  fail "20 cuts, 20 undos and a redo: $(cat "$work/err")"
raw "$work/one.wav" >"$work/one.raw"
raw "$work/redo.wav" >"$work/redo.raw"
cmp -s "$work/one.raw" "$work/redo.raw" || fail "the redo did not apply the first cut again"
[ "$(stat -c %s "$work/one.raw")" -eq $(($(stat -c %s "$work/in.raw") - 176400)) ] ||
  fail "one cut did not take one second"

# A 21st undo has nothing left: the run fails, says why and writes nothing.
"$cli" edit "$in" "$work/none.wav" mark=1000:1000 cut undo undo 2>"$work/err"
rc=$?
[ "$rc" -eq 1 ] || fail "an undo too many: status $rc"
grep -qF "No step before it can be undone." "$work/err" || fail "an undo too many: $(cat "$work/err")"
[ ! -e "$work/none.wav" ] || fail "an undo too many wrote its output"

# --no-undo: the edit runs, an undo step fails.
"$cli" edit --no-undo "$in" "$work/fast.wav" mark=1000:1000 cut 2>"$work/err" ||
  fail "--no-undo cut: $(cat "$work/err")"
"$cli" edit "$in" "$work/slow.wav" mark=1000:1000 cut 2>/dev/null || fail "the cut with undo failed"
cmp -s <(raw "$work/fast.wav") <(raw "$work/slow.wav") || fail "--no-undo changed the cut"
"$cli" edit --no-undo "$in" "$work/no.wav" mark=1000:1000 cut undo 2>"$work/err"
rc=$?
[ "$rc" -eq 1 ] || fail "--no-undo with an undo: status $rc"
grep -qF "Undo is off (--no-undo)." "$work/err" || fail "--no-undo with an undo: $(cat "$work/err")"

# Nothing of any run's history is left in the data folder.
left=$(find "$KELVORA_DATA_DIR" -name 'run-*' -o -name '*.rec' | head -5)
[ -z "$left" ] || fail "runs left records behind: $left"

[ "$failures" -eq 0 ] || exit 1
echo "cli_history_test: all passed"
