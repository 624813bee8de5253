#!/usr/bin/env bash
# The bash completion of kelvora-cli, called as bash calls it (COMP_WORDS, COMP_CWORD, COMP_LINE,
# COMP_POINT) with bash-completion loaded: sub-commands, options, an option's choices, the --fx
# effects and keys, and file names by extension.
# Usage: completion_test.sh KELVORA-CLI COMPLETION-FILE
set -uo pipefail

cli=$(realpath "${1:?usage: completion_test.sh KELVORA-CLI COMPLETION-FILE}")
completion=$(realpath "${2:?usage: completion_test.sh KELVORA-CLI COMPLETION-FILE}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash_completion=/usr/share/bash-completion/bash_completion
[ -r "$bash_completion" ] || { echo "FAIL: bash-completion is not installed" >&2; exit 1; }
# bash_completion reads unset variables and returns non-zero in places.
set +u
# shellcheck source=/dev/null
source "$bash_completion"
# shellcheck source=/dev/null
source "$completion" || { echo "FAIL: $completion does not load" >&2; exit 1; }
complete -p kelvora-cli | grep -q -- '-F _kelvora_cli' || { echo "FAIL: not registered" >&2; exit 1; }

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The completions of LINE (the cursor at its end), sorted, one line; the words split at blanks
# only, as bash splits them with ':' and '=' out of COMP_WORDBREAKS.
complete_line() {
  local line=$1
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _kelvora_cli kelvora-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sed 's:/$::' | sort | paste -sd' '
}

mkdir -p "$work/files/sub"
cd "$work/files" || exit 1
touch a.wav b.aif c.aiff d.mp3 e.wma f.flac Track01.cda list.plf notes.txt disc.cue

COMP_WORDBREAKS=$' \t\n"\'><;|&('
# line after the program -> the completions
while IFS='|' read -r line expected; do
  got=$(complete_line "$cli $line")
  [ "$got" = "$expected" ] || fail "'kelvora-cli $line': got '$got', expected '$expected'"
done <<'EOF_CASES'
ge|generate
p|play playlist
--v|--version
generate --function-left |NOISE SILENCE SINE SQUARE TRIANGLE
generate --modulation |AM CW FM PSK
generate --mod|--modulation
record --bits |16 8
convert --|--bits --help --invert --mono --quality --rate --reverse --stereo --swap
copy --|--force --help --quality
render --fx |chorus: compressor: distortion: eq: flanger: gargle: reverb:
play --fx ch|chorus:
render --fx gargle:|gargle:rate= gargle:waveform=
render --fx gargle:rate=10,|gargle:rate=10,waveform=
play --fx eq:center=100,g|eq:center=100,gain=
render --fx eq:center=100,gain=1,bandwidth=2,|
info |a.wav b.aif c.aiff d.mp3 e.wma f.flac sub
render a.wav |a.wav b.aif c.aiff d.mp3 e.wma f.flac sub
play |Track01.cda a.wav b.aif c.aiff d.mp3 e.wma sub
playlist |list.plf sub
stretch |a.wav sub
analyse --window |blackman-harris flat-top hann
play --cd-device di|disc.cue
EOF_CASES

# Every sub-command the program has.
got=$(complete_line "$cli ")
[ "$got" = "amplify analyse convert copy decrypt echo edit encrypt generate info mix play playlist record render stretch" ] ||
  fail "the sub-commands: $got"

# With bash's own word breaks, bash has split "gargle:r" at the colon and readline replaces only
# the "r": the completion gives what follows the colon.
COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
COMP_LINE="$cli render --fx gargle:r"
COMP_POINT=${#COMP_LINE}
COMP_WORDS=("$cli" render --fx gargle : r)
COMP_CWORD=5
COMPREPLY=()
_kelvora_cli kelvora-cli r :
[ "${COMPREPLY[*]}" = "rate=" ] || fail "with ':' a word break: got '${COMPREPLY[*]}'"

[ $failures -eq 0 ] && echo "completion test passed"
exit $((failures > 0))
