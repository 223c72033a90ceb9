#!/usr/bin/env bash
# Makes the Debian package from a build folder, as `cd BUILD && cpack -G DEB` does but into a
# folder of its own, and checks it: lintian, Debian's checker, reports no error and no
# warning, the programs are in /usr/games with their manual page, the menu entry names the
# icon by its theme name, and the package's launcher starts its program with its pictures.
#   tests/package/check_package.sh BUILD_DIR LINTIAN
set -euo pipefail
build=$1
lintian=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/laia-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "$1" >&2
  exit 1
}

[ -x "$lintian" ] || fail "lintian is not installed (tools/setup.sh test installs it)"
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log" >&2
  fail "cpack could not make the package"
}
debs=("$work"/out/laia_*_amd64.deb)
[ -f "${debs[0]}" ] || fail "cpack made no laia_*_amd64.deb"
deb=${debs[0]}

# lintian warns against running as root, which the test set-up may well be; that line is no
# finding about the package.
if ! "$lintian" --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
  grep -v 'running with root privileges' "$work/lintian.log" >&2 || true
  fail "lintian reports errors or warnings on $(basename "$deb")"
fi
echo "lintian: no error, no warning on $(basename "$deb")"

root=$work/root
dpkg-deb -x "$deb" "$root"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package's section is not games"
for file in usr/games/laia usr/games/laia-run usr/share/man/man6/laia.6.gz \
            usr/share/man/man6/laia-run.6.gz usr/share/doc/laia/copyright \
            usr/share/doc/laia/changelog.gz usr/share/icons/hicolor/128x128/apps/laia.png; do
  [ -e "$root/$file" ] || fail "the package has no /$file"
done
[ ! -e "$root/usr/bin" ] || fail "the package still has programs in /usr/bin"
entry=$root/usr/share/applications/laia.desktop
grep -qx 'Icon=laia' "$entry" || fail "the menu entry does not name the icon laia: $(grep '^Icon=' "$entry")"
grep -qx 'Exec=/usr/games/laia' "$entry" || fail "the menu entry does not start /usr/games/laia"
zcat "$root/usr/share/man/man6/laia.6.gz" | grep -q '^\.B laia-run' ||
  fail "the manual page does not document laia-run"

# The package's launcher, from /usr/games, finds the package's program ...
version=$("$root/usr/games/laia" --version) || fail "the package's launcher did not start its program"
grep -q '1\.0' <<<"$version" || fail "the package's laia --version says '$version'"
# ... and the package's runner shows the package's pictures: the opening's first picture
# comes up without the game's "File Not Found".
"$root/usr/games/laia-run" --dir "$root/usr/share/laia/pictures" --max-seconds 30 \
  --transcript "$work/transcript.txt" >/dev/null || fail "the package's laia-run failed"
grep -q '^picture ' "$work/transcript.txt" || fail "the package's laia-run showed no picture"
! grep -q 'File Not Found' "$work/transcript.txt" ||
  fail "the package's laia-run did not find the package's pictures"
echo "the package's programs start from /usr/games with its pictures"
