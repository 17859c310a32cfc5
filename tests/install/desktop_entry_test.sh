#!/usr/bin/env bash
# Starts the menu entry as a desktop does (gio launch parses its Exec line by the
# desktop entry rules) with a stand-in Tressel that reports the folder it runs in:
# started from the menu, Tressel runs in a folder of its own under the user's data
# folder, made if missing, so that its first start leaves its module there and not
# among the user's files.
# Usage: desktop_entry_test.sh DESKTOP_FILE
set -euo pipefail
entry=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

desktop-file-validate "$entry" || fail "the entry is not valid"

mkdir "$work/bin"
cat >"$work/bin/Tressel" <<'STANDIN'
#!/bin/sh
pwd >"$TRESSEL_TEST_REPORT"
STANDIN
chmod +x "$work/bin/Tressel"

# launch NAME HOME XDG_DATA_HOME|- EXPECTED: the folder the stand-in reports must be
# EXPECTED and a folder.
launch() {
  local name=$1 home=$2 data=$3 expected=$4
  local report="$work/report"
  rm -f "$report"
  mkfifo "$report"
  local environment=(PATH="$work/bin:/usr/bin:/bin" HOME="$home" TRESSEL_TEST_REPORT="$report")
  [[ $data == - ]] || environment+=(XDG_DATA_HOME="$data")
  # Started from elsewhere: the entry, not the launcher's folder, decides.
  (cd / && env -i "${environment[@]}" gio launch "$entry") || fail "$name: gio launch failed"
  # The stand-in's report is the state awaited; the deadline only stops a broken entry.
  local folder
  if ! read -r -t 120 folder <"$report"; then
    fail "$name: the stand-in never started"
  fi
  [[ $folder == "$expected" ]] || fail "$name: ran in '$folder', not '$expected'"
  [[ -d $expected && ! -L $expected ]] || fail "$name: $expected is no folder"
  echo "ok: $name"
}

launch "no XDG_DATA_HOME" "$work/home1" - "$work/home1/.local/share/tressel"
launch "XDG_DATA_HOME set, folder missing" "$work/home2" "$work/data" "$work/data/tressel"
launch "folder already there" "$work/home2" "$work/data" "$work/data/tressel"
# The base directory rules ignore a relative path.
launch "relative XDG_DATA_HOME" "$work/home3" "relative/data" "$work/home3/.local/share/tressel"
launch "empty XDG_DATA_HOME" "$work/home4" "" "$work/home4/.local/share/tressel"
# Quoting: a home with a space, a dollar sign, quotes and a backslash in its name.
odd="$work/a b \$HOME \"q\" 'x' \\y"
launch "home with shell characters" "$odd" - "$odd/.local/share/tressel"
echo "desktop entry checks passed"
