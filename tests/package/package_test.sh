#!/usr/bin/env bash
# Builds the Debian package from a finished build and checks it with the tools the
# distribution uses: lintian, desktop-file-validate, appstreamcli; then unpacks it
# into a throw-away root and checks the layout, that tressel-copy runs from there,
# that both manual pages render and that the completion completes an option.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null) || fail "cpack could not build the package"
deb=$(find "$work/out" -maxdepth 1 -name 'tressel_*_amd64.deb' -print -quit)
[[ -n $deb ]] || fail "no tressel_<version>_amd64.deb was made"
echo "package: $(basename "$deb")"

# Errors fail the test; the warnings that are kept are named in the README.
lintian --fail-on error --display-level '>=warning' "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"

root="$work/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/tressel-copy usr/libexec/tressel/Tressel usr/libexec/tressel/Tressel.ENU \
  usr/share/applications/tressel.desktop usr/share/metainfo/test.tressel.Tressel.metainfo.xml \
  usr/share/icons/hicolor/48x48/apps/tressel.png usr/share/icons/hicolor/256x256/apps/tressel.png \
  usr/share/man/man1/Tressel.1.gz usr/share/man/man1/tressel-copy.1.gz \
  usr/share/bash-completion/completions/tressel-copy \
  usr/share/doc/tressel/copyright usr/share/doc/tressel/changelog.gz \
  usr/share/kio/servicemenus/tressel-folders.desktop usr/share/kio/servicemenus/tressel-files.desktop \
  usr/share/kservices5/ServiceMenus/tressel-folders.desktop \
  usr/share/kservices5/ServiceMenus/tressel-files.desktop \
  usr/share/nemo/actions/tressel-folders.nemo_action usr/share/nemo/actions/tressel-files.nemo_action; do
  [[ -e $root/$file ]] || fail "not in the package: /$file"
done
[[ $(readlink "$root/usr/bin/Tressel") == ../libexec/tressel/Tressel ]] ||
  fail "/usr/bin/Tressel does not lead to the program"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$root/usr/share/doc/tressel/copyright" || fail "the copyright file is not machine-readable"
grep -q '^License: OFL-1.1' "$root/usr/share/doc/tressel/copyright" ||
  fail "the copyright file does not name the icon font's licence"

control=$(dpkg-deb -f "$deb")
for field in 'Section: utils' 'Depends: .*libqt6widgets6' 'Depends: .*fonts-noto-core'; do
  grep -Eq "^$field" <<<"$control" || fail "control lacks $field"
done

desktop-file-validate "$root/usr/share/applications/tressel.desktop" || fail "desktop entry"
! grep -q '^MimeType=.*inode/directory' "$root/usr/share/applications/tressel.desktop" ||
  fail "the menu entry claims to open folders"
grep -q '^Exec=.* %F$' "$root/usr/share/applications/tressel.desktop" ||
  fail "the menu entry takes no files"
# The service menus and Nemo's actions as the package installs them: the keys and the
# command lines their file managers read.
mkdir -p "$work/resources/file-managers"
cp "$root/usr/share/kio/servicemenus/"tressel-*.desktop "$root/usr/share/nemo/actions/"tressel-*.nemo_action \
  "$work/resources/file-managers/"
cmp -s "$root/usr/share/kio/servicemenus/tressel-folders.desktop" \
  "$root/usr/share/kservices5/ServiceMenus/tressel-folders.desktop" &&
  cmp -s "$root/usr/share/kio/servicemenus/tressel-files.desktop" \
    "$root/usr/share/kservices5/ServiceMenus/tressel-files.desktop" ||
  fail "the service menus for KDE Frameworks 5 and 6 differ"
cp "$root/usr/share/applications/tressel.desktop" "$work/resources/"
"$(dirname "$0")/../install/file_manager_actions_test.sh" "$work/resources" >/dev/null ||
  fail "the file managers' entries"
appstreamcli validate --no-net "$root/usr/share/metainfo/test.tressel.Tressel.metainfo.xml" ||
  fail "AppStream metadata"

version=$("$root/usr/bin/tressel-copy" --version) || fail "tressel-copy --version failed"
[[ $version == *"$(dpkg-deb -f "$deb" Version | cut -d. -f1-2)"* ]] ||
  fail "tressel-copy --version says '$version'"

for page in Tressel tressel-copy; do
  rendered=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>"$work/man.err") ||
    fail "man could not render $page.1"
  [[ ! -s $work/man.err ]] || fail "man warns about $page.1: $(cat "$work/man.err")"
  grep -q '^NAME' <<<"$rendered" || fail "$page.1 has no NAME section"
done

completions=$(PATH="$root/usr/bin:$PATH" bash -c '
  source /usr/share/bash-completion/bash_completion
  source "$1"
  COMP_WORDS=(tressel-copy --dr); COMP_CWORD=1; COMP_LINE="tressel-copy --dr"; COMP_POINT=${#COMP_LINE}
  _tressel_copy tressel-copy --dr tressel-copy
  printf "%s\n" "${COMPREPLY[@]}"' _ "$root/usr/share/bash-completion/completions/tressel-copy")
[[ $completions == --dry-run ]] || fail "--dr completes to '$completions', not --dry-run"
echo "package checks passed"
