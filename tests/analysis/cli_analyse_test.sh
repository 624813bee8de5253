#!/usr/bin/env bash
# kelvora-cli analyse from the outside: the JSON names and values on sox-made files, the CSV
# spectrum, null figures of silence, and the exit statuses of refused and malformed requests.
# Usage: cli_analyse_test.sh KELVORA-CLI
set -uo pipefail

cli=$(realpath "${1:?usage: cli_analyse_test.sh KELVORA-CLI}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_DATA_HOME=$work/data
cd "$work" || exit 1
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
py=/usr/bin/python3

sox -D -n -r 44100 -b 16 -c 2 tone.wav synth 2 sine 1000 vol 0.5 || exit 1
sox -D -n -r 44100 -b 16 -c 1 silence.wav trim 0 1 || exit 1
sox -D -n -r 22050 -b 8 -c 1 byte.wav synth 1 sine 440 vol 0.5 || exit 1
sox -D -n -r 44100 -b 16 -c 2 tone.aif synth 1 sine 3300 vol 0.5 || exit 1

# The JSON: exactly the names scripts rely on, numbers where they apply.
"$cli" analyse --json tone.wav >tone.json 2>err.txt || fail "analyse tone.wav: $(cat err.txt)"
"$py" - tone.json <<'EOF_PY' || fail "tone.json: $(cat tone.json)"
import json, sys
d = json.load(open(sys.argv[1]))
assert sorted(d) == ["channels", "loudness_lufs", "true_peak_dbtp"], d
assert len(d["channels"]) == 2
names = ["dc", "frequency_hz", "peak_dbfs", "rms_dbfs", "snr_db", "thd_percent", "thdn_percent"]
for c in d["channels"]:
    assert sorted(c) == names, c
    assert abs(c["frequency_hz"] - 1000) < 0.01, c
    assert abs(c["peak_dbfs"] + 6.02) < 0.01 and abs(c["rms_dbfs"] + 9.03) < 0.01, c
    assert c["thd_percent"] < 0.1 and c["snr_db"] > 60, c
assert isinstance(d["loudness_lufs"], float) and isinstance(d["true_peak_dbtp"], float)
EOF_PY

# A region: its first 500 ms of the tone, the same frequency.
"$cli" analyse --json --start-ms 250 --length-ms 500 tone.wav >region.json 2>err.txt ||
  fail "analyse a region: $(cat err.txt)"
"$py" -c 'import json,sys; d=json.load(open(sys.argv[1])); assert abs(d["channels"][0]["frequency_hz"]-1000)<0.01' \
  region.json || fail "region: $(cat region.json)"

# 8-bit mono WAV and AIF read as the editor reads them.
while IFS='|' read -r file hz name; do
  "$cli" analyse --json "$file" >other.json 2>err.txt || fail "analyse $file: $(cat err.txt)"
  "$py" -c 'import json,sys; d=json.load(open(sys.argv[1])); c=d["channels"]; assert len(c) == int(sys.argv[3]) and all(abs(x["frequency_hz"]-float(sys.argv[2]))<0.01 and abs(x["peak_dbfs"]+6.02)<0.1 for x in c), d' \
    other.json "$hz" "$name" || fail "$file: $(cat other.json)"
done <<'EOF_FILES'
byte.wav|440|1
tone.aif|3300|2
EOF_FILES

# Silence: levels, frequency and loudness do not apply; DC does.
"$cli" analyse --json silence.wav >silence.json 2>err.txt || fail "analyse silence: $(cat err.txt)"
"$py" - silence.json <<'EOF_PY' || fail "silence.json: $(cat silence.json)"
import json, sys
d = json.load(open(sys.argv[1]))
c, = d["channels"]
assert c["dc"] == 0, c
assert all(c[k] is None for k in c if k != "dc"), c
assert d["loudness_lufs"] is None and d["true_peak_dbtp"] is None, d
EOF_PY

# The spectrum as CSV: the header, one row per bin, the peak at 1 kHz.
"$cli" analyse --spectrum spectrum.csv --fft-size 4096 --window flat-top tone.wav >text.txt 2>err.txt ||
  fail "analyse --spectrum: $(cat err.txt)"
grep -q '^left: peak -6.02 dBFS' text.txt || fail "text output: $(cat text.txt)"
"$py" - spectrum.csv <<'EOF_PY' || fail "spectrum.csv"
import sys
lines = open(sys.argv[1]).read().splitlines()
assert lines[0] == "frequency_hz,left_dbfs,right_dbfs", lines[0]
rows = [list(map(float, l.split(","))) for l in lines[1:]]
assert len(rows) == 2049, len(rows)
peak = max(rows, key=lambda r: r[1])
assert abs(peak[0] - 1000) < 44100 / 4096 and abs(peak[1] + 6.02) < 0.05, peak
EOF_PY

# Usage errors (2), before anything runs: nothing is written.
while IFS='|' read -r args; do
  read -r -a argv <<<"$args"
  "$cli" analyse "${argv[@]}" >/dev/null 2>err.txt
  status=$?
  [ $status -eq 2 ] || fail "analyse $args: status $status, expected 2"
  [ ! -e usage.csv ] || fail "analyse $args wrote usage.csv"
done <<'EOF_CASES'
--start-ms nan tone.wav --spectrum usage.csv
--start-ms -1 tone.wav --spectrum usage.csv
--length-ms inf tone.wav --spectrum usage.csv
--length-ms 1e999 tone.wav
--fft-size 1000 tone.wav --spectrum usage.csv
--fft-size 131072 tone.wav
--window hamming tone.wav
--json
EOF_CASES

# Refused (1): the editor's message, then the reason; no spectrum file is left.
while IFS='|' read -r args reason; do
  read -r -a argv <<<"$args"
  "$cli" analyse "${argv[@]}" >out.txt 2>err.txt
  status=$?
  [ $status -eq 1 ] || fail "analyse $args: status $status, expected 1"
  grep -qF "$reason" err.txt || fail "analyse $args: '$(cat err.txt)' does not say '$reason'"
  [ ! -s out.txt ] || fail "analyse $args printed figures"
  [ ! -e refused.csv ] || fail "analyse $args wrote refused.csv"
done <<'EOF_CASES'
missing.wav --spectrum refused.csv|Not a valid WAV file!
--start-ms 2000 tone.wav --spectrum refused.csv|is not within the audio's 2000 ms
--start-ms 1500 --length-ms 600 tone.wav --spectrum refused.csv|is not within the audio's 2000 ms
--length-ms 0 tone.wav|The region to measure is empty
tone.wav --spectrum .|The spectrum cannot be written
EOF_CASES

[ $failures -eq 0 ] && echo "analyse test passed"
exit $((failures > 0))
