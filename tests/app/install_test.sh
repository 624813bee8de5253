#!/usr/bin/env bash
# The installed application: `cmake --install` into a scratch prefix puts every file in place,
# the desktop entry and the AppStream file validate, and the installed editor, started through
# its desktop entry's command with a playlist, runs from its own prefix and shows its help on F1.
# Usage: install_test.sh BUILD-DIR
set -uo pipefail

build=${1:?usage: install_test.sh BUILD-DIR}
work=$(mktemp -d)
editor_pid=
cleanup() {
  [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }

for f in bin/kelvora bin/kelvora-cli share/kelvora/help.rtf \
         share/applications/kelvora.desktop share/mime/packages/kelvora-playlist.xml \
         share/metainfo/org.kelvora.Kelvora.metainfo.xml share/man/man1/kelvora-cli.1 \
         share/man/man1/kelvora.1 share/bash-completion/completions/kelvora-cli \
         share/doc/kelvora/copyright share/doc/kelvora/changelog \
         share/icons/hicolor/scalable/apps/kelvora.svg \
         share/icons/hicolor/scalable/apps/kelvorapanel.svg; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done

desktop-file-validate "$prefix/share/applications/kelvora.desktop" || fail "desktop-file-validate"
metainfo=$prefix/share/metainfo/org.kelvora.Kelvora.metainfo.xml
appstreamcli validate --strict --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "appstreamcli validate --strict"; }
# The release list names the version the programs print, and every screenshot it points at is a
# picture kept in data/screenshots.
version=$("$prefix/bin/kelvora-cli" --version | awk '{print $2}')
grep -q "<release version=\"$version\" date=\"[0-9-]*\"/>" "$metainfo" ||
  fail "the AppStream release is not $version"
shots=$(sed -n 's|.*<image>.*/screenshots/\([^<]*\)</image>.*|\1|p' "$metainfo")
[ -n "$shots" ] || fail "the AppStream file shows no screenshot"
for shot in $shots; do
  [ -s "$(dirname "$0")/../../data/screenshots/$shot" ] || fail "no data/screenshots/$shot"
done
grep -q '<project_license>GPL-3.0-or-later</project_license>' \
  "$prefix/share/metainfo/org.kelvora.Kelvora.metainfo.xml" || fail "the AppStream licence"
# Both manual pages format without a warning from man or groff, and say what they are for.
if command -v man >/dev/null; then
  while IFS='|' read -r page text; do
    file=$prefix/share/man/man1/$page.1
    [ -e "$file" ] || continue
    warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings $page.1: $warnings"
    MANWIDTH=80 man -l "$file" 2>/dev/null | grep -q "$text" || fail "$page.1 does not say '$text'"
  done <<'PAGES'
kelvora-cli|kelvora-cli info
kelvora|KELVORA_AUDIO
kelvora|KELVORA_DATA_DIR
kelvora|KELVORA_RESOURCE_DIR
kelvora|KELVORA_CD_DEVICE
kelvora|KELVORA_MEDIA_SINK
PAGES
fi
# The installed completion loads and registers itself for kelvora-cli.
bash -c 'source "$1" && complete -p kelvora-cli' _ \
  "$prefix/share/bash-completion/completions/kelvora-cli" 2>&1 | grep -q -- '-F _kelvora_cli' ||
  fail "the installed completion does not register for kelvora-cli"
"$prefix/bin/kelvora-cli" --help | grep -q "generate" || fail "installed kelvora-cli --help"

# The editor as the desktop starts it: the Exec line with %f replaced by the playlist's path, from
# a clean environment that names no resource folder.
mkdir -p "$work/lists"
playlist="$work/lists/my list.plf"
printf '%s\n' "$work/lists/nothing.wav" >"$playlist"
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/applications/kelvora.desktop")
[ "$exec_line" = "kelvora %f" ] || fail "unexpected Exec line: $exec_line"
read -r -a command <<<"$exec_line"
for i in "${!command[@]}"; do [ "${command[$i]}" = "%f" ] && command[$i]=$playlist; done

run_editor() {
  env -u KELVORA_RESOURCE_DIR PATH="$prefix/bin:$PATH" HOME="$work/home" \
    XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
    KELVORA_DATA_DIR="$work/home/kelvora" KELVORA_AUDIO=null "$@"
}

if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
  # A real X server: press F1 in the editor's window and look for the help window.
  cat >"$work/session.sh" <<'SESSION'
set -u
"$@" >"$WORK/editor.log" 2>&1 &
pid=$!
# Only a window already shown can take the focus (else X refuses it with BadMatch).
main=$(timeout 20 xdotool search --sync --onlyvisible --name '^Kelvora' | head -n1)
[ -n "$main" ] || { echo "no main window" >&2; kill $pid; exit 1; }
kill -0 $pid || exit 1
xdotool windowfocus --sync "$main" key F1
# The installed help file is a pipe here: it is fed only when the editor opens it, which shows
# that the editor looked for it in its own prefix.
timeout 10 sh -c 'cat "$WORK/help.rtf" >"$HELP_PIPE"' ||
  { echo "the editor did not open $HELP_PIPE" >&2; kill $pid; exit 1; }
help=$(timeout 10 xdotool search --sync --name '^Kelvora Help$' | head -n1)
status=0
[ -n "$help" ] || { echo "no help window" >&2; status=1; }
kill -0 $pid || status=1
kill $pid
exit $status
SESSION
  help_file=$prefix/share/kelvora/help.rtf
  cp "$help_file" "$work/help.rtf" && rm "$help_file" && mkfifo "$help_file"
  WORK=$work HELP_PIPE=$help_file run_editor env -u QT_QPA_PLATFORM xvfb-run -a bash "$work/session.sh" "${command[@]}" ||
    { cat "$work/editor.log" >&2; fail "the installed editor did not start or show its help"; }
else
  # Offscreen: the editor must start with the playlist and keep running.
  run_editor env QT_QPA_PLATFORM=offscreen timeout 5 "${command[@]}" >"$work/editor.log" 2>&1
  [ $? -eq 124 ] || { cat "$work/editor.log" >&2; fail "the installed editor did not keep running"; }
fi
# The first start wrote the playlist association pointing at the installed editor.
grep -rq "$prefix/bin/kelvora" "$work/home/data/applications" 2>/dev/null ||
  fail "the first start wrote no association for the installed editor"

[ $failures -eq 0 ] && echo "install test passed"
exit $((failures > 0))
