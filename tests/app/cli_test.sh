#!/usr/bin/env bash
# kelvora-cli from the outside: `info` and `copy` on files made by sox and ffmpeg, the failures
# a user meets (bad input, a format AIF cannot hold, a folder that cannot be written) and the
# exit status of a command line that does not parse.
# Usage: cli_test.sh PATH-TO-kelvora-cli
set -uo pipefail

cli=${1:?usage: cli_test.sh PATH-TO-kelvora-cli}
for tool in sox soxi ffmpeg cmp /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT

# A sanitizer report must not pass for the status 1 of an expected failure.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=86"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=87"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs the tool; leaves its status in $rc and its output in $work/out and $work/err.
cli() {
  "$cli" "$@" >"$work/out" 2>"$work/err"
  rc=$?
}

expect_success() {
  local label=$1
  shift
  cli "$@"
  [ "$rc" -eq 0 ] || fail "$label: status $rc, stderr: $(cat "$work/err")"
  [ ! -s "$work/err" ] || fail "$label: unexpected stderr: $(cat "$work/err")"
}

# expect_failure LABEL MESSAGE ARGS...: status 1, MESSAGE on stderr, nothing on stdout.
expect_failure() {
  local label=$1 message=$2
  shift 2
  cli "$@"
  [ "$rc" -eq 1 ] || fail "$label: status $rc, expected 1; stderr: $(cat "$work/err")"
  grep -qF -- "$message" "$work/err" || fail "$label: stderr lacks '$message': $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "$label: unexpected stdout: $(cat "$work/out")"
}

# The samples of a file as sox decodes them, in the raw encoding given after the file. The
# file's type comes from its header, so an upper-case extension does not matter.
samples() {
  local file=$1 type
  shift
  case $(head -c 4 "$file") in
    FORM) type=aiff ;;
    *) type=wav ;;
  esac
  sox -D -t "$type" "$file" -t raw "$@" - 2>"$work/sox-err" ||
    fail "sox cannot read $file: $(cat "$work/sox-err")"
}

# A save leaves no temporary file beside its target, whether it succeeded or not.
no_leftovers() {
  local dir=$1 label=$2
  if compgen -G "$dir/.kelvora-*" >/dev/null; then
    fail "$label: temporary files left in $dir: $(ls "$dir")"
  fi
}

# make_file OUT RATE CHANNELS [OUTPUT-FORMAT-OPTIONS...] -- SYNTH-ARGS...
make_file() {
  local out=$1 rate=$2 channels=$3
  shift 3
  local format=()
  while [ "$1" != "--" ]; do
    format+=("$1")
    shift
  done
  shift
  sox -R -D -r "$rate" -c "$channels" -n "${format[@]}" "$out" synth "$@" 2>"$work/sox-err" ||
    fail "sox cannot make $out: $(cat "$work/sox-err")"
}

# --- info ---------------------------------------------------------------------------------------

make_file "$work/plain.wav" 22050 2 -b 16 -- 2.5 sine 440 whitenoise
ffmpeg -v error -y -i "$work/plain.wav" -c:a copy -metadata artist="Kel Vora" \
  -metadata title="A Title" -metadata album="An Album" -metadata genre=Ambient "$work/tagged.wav" ||
  fail "ffmpeg cannot tag a file"
make_file "$work/mono8.wav" 8000 1 -b 8 -- 1.2 whitenoise
make_file "$work/long24.wav" 8000 1 -b 24 -- 65.5 sine 300
make_file "$work/stereo.aif" 44100 2 -t aiff -b 16 -- 3.2 sine 440 sine 660
# The names sox and most programs give: the kind is the extension, in any case.
make_file "$work/take.aiff" 22050 1 -t aiff -b 16 -- 1.5 sine 440
make_file "$work/LOUD.AIFC" 48000 2 -t aifc -b 16 -- 2.25 sine 440 sine 550
make_file "$work/plain.wave" 11025 2 -t wav -b 16 -- 1 sine 440

# file | Format line | Length line | Bits | Artist, Title, Album, Genre lines
info_cases=(
  "tagged.wav|16 BITS Stereo 22050 Hz|0:02|16|Kel Vora|A Title|An Album|Ambient"
  "mono8.wav|8 BITS Mono 8000 Hz|0:01|8|Unknown|Unknown|Unknown|Unknown"
  "long24.wav|16 BITS Mono 8000 Hz|1:05|16|Unknown|Unknown|Unknown|Unknown"
  "stereo.aif|16 BITS Stereo 44100 Hz|0:03|16|Unknown|Unknown|Unknown|Unknown"
  "take.aiff|16 BITS Mono 22050 Hz|0:01|16|Unknown|Unknown|Unknown|Unknown"
  "LOUD.AIFC|16 BITS Stereo 48000 Hz|0:02|16|Unknown|Unknown|Unknown|Unknown"
  "plain.wave|16 BITS Stereo 11025 Hz|0:01|16|Unknown|Unknown|Unknown|Unknown"
)
for row in "${info_cases[@]}"; do
  IFS='|' read -r name format length bits artist title album genre <<<"$row"
  file="$work/$name"
  rate=$(soxi -r "$file")
  expect_success "info $name" info "$file"
  for line in "Format: $format" "Length: $length" "Filename: $file" "Sample Rate: $rate" \
    "Bits: $bits" "Artist: $artist" "Title: $title" "Album: $album" "Genre: $genre" \
    "Track: 1"; do
    grep -qxF -- "$line" "$work/out" || fail "info $name: no line '$line' in: $(cat "$work/out")"
  done
  size=$(sed -n 's/^Size (bytes): *//p' "$work/out")
  if ! [[ "$size" =~ ^[0-9]+$ ]] || [ "$size" -le 0 ] || [ "$size" -gt "$(stat -c %s "$file")" ]; then
    fail "info $name: size '$size' is not a byte count within the file"
  fi
done

# --- copy ---------------------------------------------------------------------------------------

# Sources stored as they are come out bit-exact; what the copy does not keep is said on stderr.
# source | raw encoding sox compares in | the warning expected (none when empty)
make_file "$work/stereo16.wav" 44100 2 -b 16 -- 0.7 sine 440 whitenoise
make_file "$work/mono16.wav" 11025 1 -b 16 -- 0.7 whitenoise
make_file "$work/odd8.wav" 8000 1 -b 8 -- 3001s whitenoise
copy_cases=(
  "stereo16.wav|-e signed -b 16 -L|"
  "mono16.wav|-e signed -b 16 -L|"
  "odd8.wav|-e unsigned -b 8|"
  "tagged.wav|-e signed -b 16 -L|"
  "stereo.aif|-e signed -b 16 -L|the chunks 'COMT' are not kept"
  "take.aiff|-e signed -b 16 -L|the chunks 'COMT' are not kept"
  "LOUD.AIFC|-e signed -b 16 -L|"
  "plain.wave|-e signed -b 16 -L|"
)
mkdir -p "$work/copies"
for row in "${copy_cases[@]}"; do
  IFS='|' read -r name encoding warning <<<"$row"
  out="$work/copies/$name.wav"
  if [ -z "$warning" ]; then
    expect_success "copy $name" copy "$work/$name" "$out"
  else
    cli copy "$work/$name" "$out"
    [ "$rc" -eq 0 ] || fail "copy $name: status $rc, stderr: $(cat "$work/err")"
    grep -qxF "Warning: $out holds less than $work/$name: $warning" "$work/err" ||
      fail "copy $name: no warning '$warning' in: $(cat "$work/err")"
  fi
  # shellcheck disable=SC2086 # the encoding is a list of sox options
  cmp -s <(samples "$work/$name" $encoding) <(samples "$out" $encoding) ||
    fail "copy $name: the samples of $out differ from the source's"
  [ "$(soxi -r "$out")" = "$(soxi -r "$work/$name")" ] || fail "copy $name: rate changed"
  [ "$(soxi -c "$out")" = "$(soxi -c "$work/$name")" ] || fail "copy $name: channels changed"
done
no_leftovers "$work/copies" "copy"

# An existing output file is replaced.
echo "an older file" >"$work/copies/existing.wav"
expect_success "copy over an existing file" copy "$work/stereo16.wav" "$work/copies/existing.wav"
cmp -s <(samples "$work/stereo16.wav" -e signed -b 16 -L) \
  <(samples "$work/copies/existing.wav" -e signed -b 16 -L) ||
  fail "copy over an existing file: it does not hold the new samples"

# The name written is the name given, with a WAV or AIF extension in any case (a name that would
# have to change is refused: see the bad values below).
mkdir -p "$work/names"
for given in loud.WAV stereo.aif shout.AIF long.aiff other.Wave; do
  before=$(ls "$work/names" | wc -l)
  expect_success "copy to $given" copy "$work/stereo16.wav" "$work/names/$given"
  [ -f "$work/names/$given" ] || fail "copy to $given: $given was not written"
  [ "$(ls "$work/names" | wc -l)" -eq $((before + 1)) ] ||
    fail "copy to $given: the folder holds $(ls "$work/names")"
done

# AIF by extension: a FORM/AIFF file holding the same samples.
for aif in "$work/names/stereo.aif" "$work/names/shout.AIF" "$work/names/long.aiff"; do
  { [ "$(head -c 4 "$aif")" = "FORM" ] && [ "$(head -c 12 "$aif" | tail -c 4)" = "AIFF" ]; } ||
    fail "copy to $aif: not a FORM/AIFF file"
  cmp -s <(samples "$work/stereo16.wav" -e signed -b 16 -L) <(samples "$aif" -e signed -b 16 -L) ||
    fail "copy to $aif: the samples differ from the source's"
done

# --- failures -----------------------------------------------------------------------------------

head -c 3000 /dev/urandom >"$work/garbage.wav"
printf 'RIFF\x14\x00\x00\x00WAVEdata\x08\x00\x00\x00\x01\x00\x02\x00\x03\x00\x04\x00' \
  >"$work/nofmt.wav"
mkdir -p "$work/targets"
plainfile="$work/targets/not-a-folder"
echo "a file" >"$plainfile"
# A folder where the output file should go: the save gets as far as replacing it.
mkdir -p "$work/targets/folder.wav"

# label | message | input | output (an existing output is created first and must not change)
failure_cases=(
  "missing input|Not a valid WAV file!|$work/nothing-here.wav|$work/targets/a.wav"
  "garbage input|Not a valid WAV file!|$work/garbage.wav|$work/targets/b.wav"
  "no fmt chunk|Unknown WAV format|$work/nofmt.wav|$work/targets/c.wav"
  "mono to AIF|Only 16 bit stereo AIF files can be saved.|$work/mono16.wav|$work/targets/d.aif"
  "8-bit to AIF|Only 16 bit stereo AIF files can be saved.|$work/odd8.wav|$work/targets/e.aif"
  "missing folder|$work/no-such-folder/f.wav|$work/stereo16.wav|$work/no-such-folder/f.wav"
  "file as folder|$plainfile/g.wav|$work/stereo16.wav|$plainfile/g.wav"
  "folder as output|$work/targets/folder.wav|$work/stereo16.wav|$work/targets/folder.wav"
)
if [ "$(id -u)" -ne 0 ]; then
  mkdir -p "$work/readonly"
  chmod 555 "$work/readonly"
  failure_cases+=("read-only folder|$work/readonly/h.wav|$work/stereo16.wav|$work/readonly/h.wav")
else
  echo "note: running as root, which can write into a read-only folder; that case is covered" \
    "by the missing folder and file-as-folder cases only" >&2
fi

for row in "${failure_cases[@]}"; do
  IFS='|' read -r label message in out <<<"$row"
  existing=""
  if [ -d "$(dirname "$out")" ] && [ -w "$(dirname "$out")" ] && [ ! -d "$out" ]; then
    existing="$work/existing-copy"
    echo "kept: $label" >"$out"
    cp "$out" "$existing"
  fi
  expect_failure "copy, $label" "$message" copy "$in" "$out"
  if [ -n "$existing" ]; then
    cmp -s "$existing" "$out" || fail "copy, $label: the existing $out was changed"
  fi
done
no_leftovers "$work/targets" "failed copies"
{ [ -d "$work/targets/folder.wav" ] && [ -z "$(ls -A "$work/targets/folder.wav")" ]; } ||
  fail "copy, folder as output: the folder was changed"

expect_failure "info, missing input" "Not a valid WAV file!" info "$work/nothing-here.wav"
expect_failure "info, garbage input" "Not a valid WAV file!" info "$work/garbage.wav"
expect_failure "info, no fmt chunk" "Unknown WAV format" info "$work/nofmt.wav"

# --- usage errors ---------------------------------------------------------------------------------

# label | arguments (split on spaces): each exits 2 with CLI11's complaint and writes nothing.
usage_cases=(
  "no command|"
  "unknown command|frobnicate $work/stereo16.wav"
  "missing file|info"
  "extra argument|info $work/stereo16.wav $work/mono16.wav"
  "unknown option|info --frob $work/stereo16.wav"
  "repeated option|play $work/stereo16.wav --volume 10 --volume 20"
  "value out of range|play $work/stereo16.wav --volume 101"
  "not a number|generate $work/targets/u.wav --depth deep"
  "unknown function|generate $work/targets/u.wav --function-left HUM"
)
for row in "${usage_cases[@]}"; do
  IFS='|' read -r label args <<<"$row"
  # shellcheck disable=SC2086 # the arguments are a list
  cli $args
  [ "$rc" -eq 2 ] || fail "usage, $label: status $rc, expected 2; stderr: $(cat "$work/err")"
  [ -s "$work/err" ] || fail "usage, $label: nothing on stderr"
done
[ ! -e "$work/targets/u.wav" ] || fail "usage: a command line that did not parse wrote a file"

cli --help
[ "$rc" -eq 0 ] || fail "--help: status $rc"
grep -qF "Exit status: 0 done; 1 refused or failed" "$work/out" ||
  fail "--help does not document the exit status: $(cat "$work/out")"
cli info --help
[ "$rc" -eq 0 ] || fail "info --help: status $rc"

# --- bad values, and failures that must say why ----------------------------------------------------

# Each row runs with an empty folder for its output: it exits with the status given, the first line
# of standard error is the line given, a refusal (status 1) says its reason on the second line, and
# nothing is written. In the arguments (split on "|"), OUT is a file in that folder (also in the
# line), S a short 16-bit stereo file, E one that holds no audio and EMPTY an empty argument.
# label | status | first line of stderr | arguments...
export KELVORA_AUDIO=null # record and play on no sound card
make_file "$work/short.wav" 44100 2 -b 16 -- 0.5 sine 440
printf 'RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00data\x00\x00\x00\x00' \
  >"$work/empty16.wav"
writes="kelvora-cli writes WAV, AIF, FLAC, MP3 and Ogg Vorbis files only: the name must end in .wav, .wave, .aif, .aiff, .aifc, .flac, .mp3 or .ogg."
head -c 50000 /dev/urandom >"$work/garbage.mp3"
make_file "$work/high.flac" 96000 2 -b 24 -- 0.3 sine 440
bad_cases=(
  'echo amp NaN|2|--amp: "nan" is not a number|echo|S|OUT.wav|--amp|nan|--dist|10'
  'echo amp 1e308|2|--amp: 1e308 is outside 0 to 99|echo|S|OUT.wav|--amp|1e308|--dist|10'
  'echo dist inf|2|--dist: "inf" is not a number|echo|S|OUT.wav|--amp|50|--dist|inf'
  'record seconds NaN|2|--seconds: "nan" is not a number|record|OUT.wav|--seconds|nan'
  'record seconds too many|2|--seconds: 1e9 is outside 0.05 to 36000|record|OUT.wav|--seconds|1e9'
  'play volume NaN|2|--volume: "nan" is not a number|play|S|--volume|nan'
  'play balance -inf|2|--balance: "-inf" is not a number|play|S|--balance|-inf'
  'play start 1e300|2|--start-ms: 1e300 is outside 0 to 1000000000|play|S|--start-ms|1e300'
  'play length NaN|2|--length-ms: "nan" is not a number|play|S|--length-ms|nan'
  'cipher NaN|2|--cipher: "nan" is not a number|encrypt|S|OUT.wav|--cipher|nan'
  'cipher empty|2|--cipher: "" is not a number|decrypt|S|OUT.wav|--cipher|EMPTY'
  'cipher 1e999|2|--cipher: "1e999" is not a number|encrypt|S|OUT.wav|--cipher|1e999'
  'stretch -31|2|--value: -31 is outside -30 to 200|stretch|S|OUT.wav|--value|-31'
  'stretch 201|2|--value: 201 is outside -30 to 200|stretch|S|OUT.wav|--value|201'
  'stretch empty|2|--value: "" is not a number|stretch|S|OUT.wav|--value|EMPTY'
  'stretch 1e308|2|--value: 1e308 is outside -30 to 200|stretch|S|OUT.wav|--value|1e308'
  'generate freq NaN|2|--freq-left: "nan" is not a number|generate|OUT.wav|--freq-left|nan'
  'generate rate 500|2|--rate: 500 is outside 1000 to 192000|generate|OUT.wav|--rate|500'
  'generate rate 44100.5|2|--rate: 44100.5 is not a whole number|generate|OUT.wav|--rate|44100.5'
  'generate length 1e308|2|--length: 1e308 is outside 1 to 600|generate|OUT.wav|--length|1e308'
  'generate amplitude NaN|2|--amp-left: "nan" is not a number|generate|OUT.wav|--amp-left|nan'
  'amplify 50.5|2|--left: 50.5 is not a whole number|amplify|S|OUT.wav|--left|50.5'
  'convert rate NaN|2|--rate: "nan" is not a number|convert|S|OUT.wav|--rate|nan'
  'convert rate 999|2|--rate: 999 is outside 1000 to 192000|convert|S|OUT.wav|--rate|999'
  'mix level NaN|2|--level: K:L:R 1:nan:50: "nan" is not a number|mix|OUT.wav|S|--level|1:nan:50'
  'gargle rate 3e9|2|--fx gargle:rate=3e9: The gargle rate: 3e9 is outside 1 to 1000.|render|S|OUT.wav|--fx|gargle:rate=3e9'
  'chorus feedback NaN|2|--fx chorus:feedback=nan: The chorus feedback: "nan" is not a number.|render|S|OUT.wav|--fx|chorus:feedback=nan'
  'play chorus delay 50|2|--fx chorus:delay=50: The chorus delay: 50 is outside 0 to 20.|play|S|--fx|chorus:delay=50'
  'record mono to AIF|2|Only 16 bit stereo AIF files can be saved.|record|OUT.aif|--mono|--seconds|0.2'
  'record 8-bit to AIF|2|Only 16 bit stereo AIF files can be saved.|record|OUT.aif|--bits|8|--seconds|0.2'
  "copy to Opus|2|OUT.opus: $writes|copy|S|OUT.opus"
  "copy to MP3 at quality 10|2|--quality: 10 is outside 0 to 9|copy|S|OUT.mp3|--quality|10"
  "copy to a name without extension|2|OUT: $writes|copy|S|OUT"
  "record to M4A|2|OUT.m4a: $writes|record|OUT.m4a|--seconds|0.2"
  'copy of a garbage MP3|1|Not a valid audio file!|copy|G|OUT.wav'
  'copy to MP3 at 96000 Hz|1|The file OUT.mp3 could not be saved.|copy|H|OUT.mp3'
  'copy to a device|1|The file /dev/null could not be saved.|copy|S|/dev/null'
  'record to a device|1|The file /dev/null could not be saved.|record|/dev/null|--seconds|0.2'
  'mix of a track with no audio|1|There is nothing to mix.|mix|OUT.wav|E'
  'copy of an empty name|1|Not a valid WAV file!|copy|EMPTY|OUT.wav'
  'info of an empty name|1|Not a valid WAV file!|info|EMPTY'
  'loop of an empty region|1|Play Loop did not start.|play|S|--loop|--length-ms|0'
  'loop past the end|1|Play Loop did not start.|play|S|--loop|--start-ms|1e8|--length-ms|100'
)
for row in "${bad_cases[@]}"; do
  IFS='|' read -r label status line args <<<"$row"
  IFS='|' read -ra argv <<<"$args"
  rm -rf "$work/bad"
  mkdir "$work/bad"
  line=${line//OUT/$work/bad/out}
  for i in "${!argv[@]}"; do
    case ${argv[$i]} in
      S) argv[$i]=$work/short.wav ;;
      E) argv[$i]=$work/empty16.wav ;;
      G) argv[$i]=$work/garbage.mp3 ;;
      H) argv[$i]=$work/high.flac ;;
      EMPTY) argv[$i]="" ;;
      *) argv[$i]=${argv[$i]//OUT/$work/bad/out} ;;
    esac
  done
  timeout 20 "$cli" "${argv[@]}" >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" -eq "$status" ] || fail "$label: status $rc, expected $status; stderr: $(cat "$work/err")"
  [ "$(sed -n 1p "$work/err")" = "$line" ] ||
    fail "$label: the first line is not '$line': $(cat "$work/err")"
  if [ "$status" -eq 1 ] && [ -z "$(sed -n 2p "$work/err")" ]; then
    fail "$label: no reason under the message: $(cat "$work/err")"
  fi
  [ -z "$(ls -A "$work/bad")" ] || fail "$label: wrote $(ls -A "$work/bad")"
done
[ ! -e /dev/null.wav ] || fail "a copy to /dev/null wrote /dev/null.wav"
unset KELVORA_AUDIO

# --- reasons -------------------------------------------------------------------------------------

# The line under the editor's message says why. label | message | reason | command...
mkfifo "$work/pipe.wav"
mkdir -p "$work/folder-in.wav"
make_file "$work/six.wav" 8000 6 -b 16 -- 0.1 sine 300
make_file "$work/ima.wav" 8000 1 -e ima-adpcm -- 0.1 sine 300
printf 'RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x99\x01\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00data\x00\x00\x00\x00' \
  >"$work/odd.wav"
# 16-bit stereo at 2147483647 Hz: it opens, but its byte rate does not fit a WAV header.
cp "$work/stereo16.wav" "$work/fast.wav"
printf '\xff\xff\xff\x7f' | dd of="$work/fast.wav" bs=1 seek=24 conv=notrunc status=none
reason_cases=(
  "missing input|Not a valid WAV file!|No such file or directory|info|$work/nothing-here.wav"
  "pipe as input|Not a valid WAV file!|It is a named pipe (FIFO), not a regular file|info|$work/pipe.wav"
  "folder as input|Not a valid WAV file!|Is a directory|copy|$work/folder-in.wav|$work/targets/i.wav"
  "empty input|Not a valid WAV file!|The file is empty|info|$work/empty.wav"
  "a WAV neither reader takes|Unknown WAV format|format 0x0199. Error in WAV/W64/RF64 file. Malformed 'fmt ' chunk. Could not determine type of stream.|info|$work/odd.wav"
  "rate too high|could not be saved.|A sample rate of 2147483647 Hz is too high for a 16-bit stereo WAV file|copy|$work/fast.wav|$work/targets/j.wav"
  "pipe as output|could not be saved.|It is a named pipe (FIFO), not a regular file|copy|$work/stereo16.wav|$work/pipe.wav"
  "folder as output|could not be saved.|Is a directory|copy|$work/stereo16.wav|$work/targets/"
)
: >"$work/empty.wav"
for row in "${reason_cases[@]}"; do
  IFS='|' read -r label message reason args <<<"$row"
  IFS='|' read -ra argv <<<"$args"
  # A command that waits on a pipe would hang the test; it must answer at once.
  timeout 10 "$cli" "${argv[@]}" >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" -eq 1 ] || fail "$label: status $rc, expected 1; stderr: $(cat "$work/err")"
  [ "$(sed -n 1p "$work/err")" != "" ] && grep -qF -- "$message" <(sed -n 1p "$work/err") ||
    fail "$label: the first line is not '$message': $(cat "$work/err")"
  [ "$(sed -n 2p "$work/err")" = "$reason" ] ||
    fail "$label: the second line is not '$reason': $(cat "$work/err")"
done
[ ! -e "$work/targets/j.wav" ] || fail "rate too high: a file was written"

# The effects hold memory in proportion to the rate: a rate that cannot be saved is refused before
# any is taken (at 2000000000 Hz the chorus alone would take over 500 MB).
cp "$work/stereo16.wav" "$work/faster.wav"
printf '\x00\x94\x35\x77' | dd of="$work/faster.wav" bs=1 seek=24 conv=notrunc status=none
/usr/bin/time -f %M -o "$work/peak" "$cli" render "$work/faster.wav" "$work/targets/k.wav" \
  --fx chorus 2>"$work/err"
rc=$?
[ "$rc" -eq 1 ] || fail "render at 2000000000 Hz: status $rc: $(cat "$work/err")"
[ "$(sed -n 2p "$work/err")" = "A sample rate of 2000000000 Hz is too high for a 16-bit stereo WAV file" ] ||
  fail "render at 2000000000 Hz: no reason: $(cat "$work/err")"
[ "$(tail -n 1 "$work/peak")" -lt 250000 ] ||
  fail "render at 2000000000 Hz: took $(tail -n 1 "$work/peak") kB before it refused the rate"
[ ! -e "$work/targets/k.wav" ] || fail "render at 2000000000 Hz: a file was written"

# --- what a copy keeps ----------------------------------------------------------------------------

# The INFO tags beyond the four the editor shows (comment, copyright, date, software) and the
# track survive a copy, as ffprobe reads them back.
ffmpeg -v error -y -i "$work/plain.wav" -c:a copy -metadata artist="Kel Vora" \
  -metadata comment="A comment" -metadata copyright="(c) Kel Vora" -metadata date=2024 \
  -metadata track=7 "$work/rich.wav" || fail "ffmpeg cannot tag a file"
tags() {
  ffprobe -v error -show_entries format_tags=artist,comment,copyright,date,track,encoder \
    -of default=noprint_wrappers=1 "$1" | sort
}
expect_success "copy of a richly tagged file" copy "$work/rich.wav" "$work/copies/rich.wav"
[ "$(tags "$work/rich.wav" | wc -l)" -eq 6 ] || fail "rich.wav lacks tags: $(tags "$work/rich.wav")"
[ "$(tags "$work/rich.wav")" = "$(tags "$work/copies/rich.wav")" ] ||
  fail "copy of a richly tagged file: tags $(tags "$work/copies/rich.wav") instead of $(tags "$work/rich.wav")"

# A copy onto the input itself that would hold less is refused unless --force.
make_file "$work/deep.wav" 44100 2 -b 24 -- 0.3 sine 440
cp "$work/deep.wav" "$work/deep-before.wav"
ln -s deep.wav "$work/deep-link.wav"
for target in "$work/deep.wav" "$work/deep-link.wav"; do
  expect_failure "copy onto itself" "would be replaced by a copy that holds less" \
    copy "$work/deep.wav" "$target"
  grep -qxF "24-bit samples become 16-bit" "$work/err" || fail "copy onto itself: no reason: $(cat "$work/err")"
  cmp -s "$work/deep.wav" "$work/deep-before.wav" || fail "copy onto itself: the input changed"
done
cli copy --force "$work/deep.wav" "$work/deep.wav"
[ "$rc" -eq 0 ] || fail "copy --force onto itself: status $rc: $(cat "$work/err")"
grep -qxF "Warning: $work/deep.wav holds less than $work/deep.wav: 24-bit samples become 16-bit" \
  "$work/err" || fail "copy --force onto itself: no warning: $(cat "$work/err")"
[ "$(soxi -b "$work/deep.wav")" = 16 ] || fail "copy --force onto itself: not replaced"
expect_success "a lossless copy onto itself" copy "$work/stereo16.wav" "$work/stereo16.wav"

# A replaced file keeps its permissions.
cp "$work/stereo16.wav" "$work/copies/private.wav"
chmod 640 "$work/copies/private.wav"
expect_success "copy over a private file" copy "$work/mono16.wav" "$work/copies/private.wav"
[ "$(stat -c %a "$work/copies/private.wav")" = 640 ] ||
  fail "copy over a private file: mode $(stat -c %a "$work/copies/private.wav")"

# --- an interrupted copy --------------------------------------------------------------------------

# A copy killed while it writes leaves no temporary file and the file it would replace as it was.
le32() {
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) \
    $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"
}
bytes=$((256 * 1024 * 1024))
{
  printf 'RIFF'; le32 $((bytes + 36)); printf 'WAVEfmt '; le32 16
  printf '\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00data'; le32 "$bytes"
  head -c "$bytes" /dev/zero | tr '\0' '\1'
} >"$work/big.wav"
mkdir -p "$work/killed"
for sig in INT TERM; do
  echo "the file before, $sig" >"$work/killed/target.wav"
  cp "$work/killed/target.wav" "$work/target-before"
  "$cli" copy "$work/big.wav" "$work/killed/target.wav" 2>"$work/err" &
  pid=$!
  # Wait until the new file is open in the output folder, then interrupt the save.
  caught=""
  for _ in $(seq 1000); do
    if ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF -- "$work/killed/"; then
      kill -s "$sig" "$pid"
      caught=yes
      break
    fi
    sleep 0.01
  done
  wait "$pid"
  rc=$?
  [ -n "$caught" ] || fail "interrupted copy ($sig): the save was not caught while it wrote"
  [ "$rc" -ne 0 ] || fail "interrupted copy ($sig): it finished with status 0"
  [ "$(ls -A "$work/killed")" = "target.wav" ] ||
    fail "interrupted copy ($sig): left behind: $(ls -A "$work/killed")"
  cmp -s "$work/killed/target.wav" "$work/target-before" ||
    fail "interrupted copy ($sig): the target changed"
done
rm -f "$work/big.wav"

# --- other formats in and out ---------------------------------------------------------------------

# Every command reads its input through the importer and writes FLAC, MP3 and Ogg by extension.
ffmpeg -v error -y -i "$work/short.wav" -c:a libmp3lame -metadata title="Song" "$work/song.mp3" ||
  fail "ffmpeg cannot write MP3"
ffmpeg -v error -y -i "$work/short.wav" -c:a libvorbis "$work/a.ogg" || fail "ffmpeg cannot write Ogg"
expect_success "copy MP3 to WAV" copy "$work/song.mp3" "$work/song.wav"
[ "$(soxi -c "$work/song.wav")" = 2 ] || fail "copy MP3 to WAV: not stereo"
expect_success "copy WAV to FLAC" copy "$work/short.wav" "$work/short.flac"
expect_success "copy FLAC to WAV" copy "$work/short.flac" "$work/back.wav"
[ "$(sox "$work/short.wav" -t raw - | md5sum)" = "$(sox "$work/back.wav" -t raw - | md5sum)" ] ||
  fail "WAV to FLAC to WAV changed the samples"
expect_success "edit FLAC to FLAC" edit "$work/short.flac" "$work/cut.flac" mark=0:100 cut
expect_success "mix Ogg and FLAC" mix "$work/mix.wav" "$work/a.ogg" "$work/short.flac"
# What the WAV reader refuses for its format, the importer reads.
expect_success "info of an IMA ADPCM WAV" info "$work/ima.wav"
cli copy "$work/six.wav" "$work/six-stereo.wav"
[ "$rc" -eq 0 ] && [ "$(sed -n 1p "$work/err")" = "Mixed 6 channels down to stereo" ] &&
  [ "$(soxi -c "$work/six-stereo.wav")" = 2 ] || fail "six channels: status $rc: $(cat "$work/err")"
cli info "$work/song.mp3"
grep -q "^File format: MP3 44100 Hz$" "$work/out" || fail "info of an MP3: $(cat "$work/out")"
# A lossy target says what it loses; replacing a lossy input with a lossy copy needs --force.
cli copy "$work/short.wav" "$work/out.ogg"
[ "$rc" -eq 0 ] && grep -q "holds less than" "$work/err" ||
  fail "copy to Ogg: status $rc, no holds-less warning: $(cat "$work/err")"
cp "$work/song.mp3" "$work/song-before.mp3"
cli copy "$work/song.mp3" "$work/song.mp3"
[ "$rc" -eq 1 ] && cmp -s "$work/song.mp3" "$work/song-before.mp3" ||
  fail "copy of an MP3 over itself without --force: status $rc"
cli copy "$work/song.mp3" "$work/song.mp3" --force --quality 0
[ "$rc" -eq 0 ] || fail "copy of an MP3 over itself with --force: status $rc: $(cat "$work/err")"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all kelvora-cli checks passed"
