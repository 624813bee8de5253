#!/usr/bin/env bash
# The Debian package: its name, its control fields, exactly the files of the install tree (manual
# pages and changelog compressed), unpacked into a scratch root the programs run from there, and
# lintian finds no error in it.
# Usage: package_test.sh BUILD-DIR [--built]
# The package is made from the built tree with cpack into a scratch folder (nothing is
# compiled); with --built (as `make package` runs it) the one cpack left in BUILD-DIR is checked.
set -uo pipefail

build=${1:?usage: package_test.sh BUILD-DIR [--built]}
built=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || { echo "FAIL: no CPACK_PACKAGE_VERSION in $build/CPackConfig.cmake" >&2; exit 1; }

deb=$build/kelvora_${version}_amd64.deb
if [ "$built" != --built ]; then
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
  deb=$(ls "$work"/out/*.deb)
fi
[ "$(basename "$deb")" = "kelvora_${version}_amd64.deb" ] || fail "package file name: $deb"

# Control fields: name -> expected text (a pattern for the computed ones).
field() { dpkg-deb -f "$deb" "$1"; }
while IFS='|' read -r name pattern; do
  value=$(field "$name")
  [[ $value =~ ^${pattern}$ ]] || fail "control field $name: '$value'"
done <<EOF
Package|kelvora
Version|${version//./\\.}
Architecture|amd64
Section|sound
Priority|optional
Homepage|https://.+
Maintainer|.+ <.+@.+>
Description|[A-Z].+
Depends|(.+, )?libc6 .*libportaudio2 .*libqt6widgets6 .*
Recommends|gstreamer1\.0-plugins-base, gstreamer1\.0-plugins-good, gstreamer1\.0-plugins-ugly, gstreamer1\.0-libav, pavucontrol
EOF
# The extended description is there too (its first line after the synopsis).
dpkg-deb -f "$deb" Description | sed -n 2p | grep -q '^ Kelvora holds one waveform' ||
  fail "no extended description"

# Exactly these files, nothing of the build tree or of a desktop cache besides.
cat >"$work/expected" <<'EOF'
./usr/bin/kelvora
./usr/bin/kelvora-cli
./usr/share/applications/kelvora.desktop
./usr/share/bash-completion/completions/kelvora-cli
./usr/share/doc/kelvora/changelog.gz
./usr/share/doc/kelvora/copyright
./usr/share/icons/hicolor/scalable/apps/kelvora.svg
./usr/share/icons/hicolor/scalable/apps/kelvorapanel.svg
./usr/share/kelvora/help.rtf
./usr/share/man/man1/kelvora-cli.1.gz
./usr/share/man/man1/kelvora.1.gz
./usr/share/metainfo/org.kelvora.Kelvora.metainfo.xml
./usr/share/mime/packages/kelvora-playlist.xml
EOF
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/files"
diff -u "$work/expected" "$work/files" >&2 || fail "the package's files differ (- expected, + found)"

root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x"
out=$("$root/usr/bin/kelvora-cli" --version) || fail "kelvora-cli --version failed"
[ "$out" = "kelvora-cli $version" ] || fail "kelvora-cli --version printed '$out'"
"$root/usr/bin/kelvora-cli" generate --length 1 "$work/tone.wav" &&
  "$root/usr/bin/kelvora-cli" info "$work/tone.wav" | grep -q 44100 ||
  fail "the unpacked kelvora-cli does not generate a file"
for program in kelvora kelvora-cli; do
  file -b "$root/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
done

for page in kelvora kelvora-cli; do
  gz=$root/usr/share/man/man1/$page.1.gz
  gzip -t "$gz" || { fail "$page.1.gz is no gzip file"; continue; }
  warnings=$(MANWIDTH=80 man --warnings -l "$gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man --warnings $page.1: $warnings"
  grep -q "Kelvora $version" <(zcat "$gz") || fail "$page.1 does not name version $version"
done
zcat "$root/usr/share/doc/kelvora/changelog.gz" | head -n1 |
  grep -qx "kelvora ($version) unstable; urgency=medium" || fail "the changelog's first line"
grep -q '^License: GPL-3+$' "$root/usr/share/doc/kelvora/copyright" ||
  fail "the copyright file names no GPL-3+"

if command -v lintian >/dev/null; then
  # lintian warns when it runs as root; that line is no finding.
  lintian "$deb" >"$work/lintian.log" 2>&1
  grep -v 'running with root privileges' "$work/lintian.log" >&2
  if grep -q '^E: ' "$work/lintian.log"; then fail "lintian reports errors"; fi
else
  echo "lintian not installed: not run" >&2
fi

[ $failures -eq 0 ] && echo "package test passed"
exit $((failures > 0))
