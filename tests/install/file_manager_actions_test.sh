#!/usr/bin/env bash
# The file managers' entries to Tressel: Dolphin's service menus (KDE Frameworks 5
# and 6 read the same file) and Nemo's actions, on folders and on files. Their keys
# are read as those file managers read them (desktop-file-validate knows neither
# format), and each command line is started the way its file manager starts it, with
# a stand-in Tressel that reports the folder it runs in and the paths it got: Dolphin
# parses Exec by the desktop entry rules (here gio launch, from a copy of the action
# as an application), Nemo puts the paths in double quotes and parses the line with
# GLib's shell parser.
# Usage: file_manager_actions_test.sh RESOURCES_DIR
set -euo pipefail
resources=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# key FILE GROUP KEY: the value, or nothing.
key() {
  /usr/bin/python3 - "$@" <<'PY'
import configparser, sys
parser = configparser.ConfigParser(interpolation=None, delimiters=("=",))
parser.optionxform = str
parser.read(sys.argv[1], encoding="utf-8")
print(parser.get(sys.argv[2], sys.argv[3], fallback=""))
PY
}

expect() {
  local file=$1 group=$2 name=$3 expected=$4
  local value
  value=$(key "$file" "$group" "$name")
  [[ $value == "$expected" ]] || fail "$(basename "$file"): [$group] $name is '$value', not '$expected'"
}

folders_en="Copy files into every subfolder with Tressel"
folders_fa="کپی فایل‌ها در همهٔ زیرپوشه‌ها با Tressel"
files_en="Add to Tressel's files"
files_fa="افزودن به فایل‌های Tressel"

mkdir "$work/bin"
cat >"$work/bin/Tressel" <<'STANDIN'
#!/bin/sh
printf '%s\n' "$@" >"$TRESSEL_TEST_REPORT.paths"
pwd >"$TRESSEL_TEST_REPORT"
STANDIN
chmod +x "$work/bin/Tressel"
home="$work/home"
mkdir -p "$home"
odd="$work/a b \$HOME 'x'"
mkdir -p "$odd"
plain="$work/plain folder"
mkdir -p "$plain"

# started NAME COMMAND...: runs COMMAND as the file manager would, in a bare
# environment, and checks the stand-in's folder and paths.
started() {
  local name=$1
  shift
  local report="$work/report"
  rm -f "$report" "$report.paths"
  mkfifo "$report"
  # In the background: Nemo's way runs the stand-in itself, which waits for the reader.
  (cd / && env -i PATH="$work/bin:/usr/bin:/bin" HOME="$home" TRESSEL_TEST_REPORT="$report" "$@") &
  local starter=$!
  local folder
  read -r -t 120 folder <"$report" || fail "$name: the stand-in never started"
  wait "$starter" || fail "$name: could not be started"
  [[ $folder == "$home/.local/share/tressel" ]] || fail "$name: ran in '$folder'"
  echo "ok: $name"
}

# Dolphin's service menus.
for kind in folders files; do
  menu="$resources/file-managers/tressel-$kind.desktop"
  [[ -f $menu ]] || fail "no service menu for $kind"
  expect "$menu" "Desktop Entry" Type Service
  expect "$menu" "Desktop Entry" X-KDE-ServiceTypes KonqPopupMenu/Plugin
  if [[ $kind == folders ]]; then
    action=tresselFolders mime="inode/directory;" en=$folders_en fa=$folders_fa
    paths=("$plain" "$odd")
  else
    action=tresselFiles mime="all/allfiles;" en=$files_en fa=$files_fa
    touch "$plain/a.txt" "$odd/b \"q\".txt"
    paths=("$plain/a.txt" "$odd/b \"q\".txt")
  fi
  expect "$menu" "Desktop Entry" MimeType "$mime"
  expect "$menu" "Desktop Entry" Actions "$action;"
  expect "$menu" "Desktop Action $action" Name "$en"
  expect "$menu" "Desktop Action $action" "Name[fa]" "$fa"
  expect "$menu" "Desktop Action $action" Icon tressel
  exec_line=$(key "$menu" "Desktop Action $action" Exec)
  [[ $exec_line == *" %F" ]] || fail "$(basename "$menu"): Exec does not end with %F"
  # The action as an application, which desktop-file-validate and gio know.
  app="$work/dolphin-$kind.desktop"
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s\n' "$en" "$exec_line" >"$app"
  desktop-file-validate "$app" || fail "$(basename "$menu"): Exec is no valid desktop entry command"
  started "Dolphin, $kind" gio launch "$app" "${paths[@]}"
  mapfile -t got <"$work/report.paths"
  [[ ${got[*]} == "${paths[*]}" && ${#got[@]} == "${#paths[@]}" ]] ||
    fail "Dolphin, $kind: got '${got[*]}'"
done

# Nemo's actions.
for kind in folders files; do
  action="$resources/file-managers/tressel-$kind.nemo_action"
  [[ -f $action ]] || fail "no Nemo action for $kind"
  if [[ $kind == folders ]]; then
    extensions="dir;" en=$folders_en fa=$folders_fa paths=("$plain" "$odd")
  else
    extensions="nodirs;" en=$files_en fa=$files_fa paths=("$plain/a.txt" "$odd/c.txt")
  fi
  expect "$action" "Nemo Action" Name "$en"
  expect "$action" "Nemo Action" "Name[fa]" "$fa"
  expect "$action" "Nemo Action" Extensions "$extensions"
  expect "$action" "Nemo Action" Selection notnone
  expect "$action" "Nemo Action" Quote double
  expect "$action" "Nemo Action" Icon-Name tressel
  expect "$action" "Nemo Action" Dependencies "Tressel;"
  exec_line=$(key "$action" "Nemo Action" Exec)
  [[ $exec_line == *" %F" ]] || fail "$(basename "$action"): Exec does not end with %F"
  started "Nemo, $kind" /usr/bin/python3 -c '
import os, sys
from gi.repository import GLib
line, paths = sys.argv[1], sys.argv[2:]
line = line.replace("%F", " ".join("\"" + p + "\"" for p in paths))
argv = GLib.shell_parse_argv(line)[1]
os.execvp(argv[0], argv)' "$exec_line" "${paths[@]}"
  mapfile -t got <"$work/report.paths"
  [[ ${got[*]} == "${paths[*]}" && ${#got[@]} == "${#paths[@]}" ]] ||
    fail "Nemo, $kind: got '${got[*]}'"
done

# The menu entry takes files dropped on it, and never offers to open folders.
entry="$resources/tressel.desktop"
desktop-file-validate "$entry" || fail "the menu entry is not valid"
! grep -q '^MimeType=.*inode/directory' "$entry" || fail "the menu entry claims folders"
started "menu entry with files" gio launch "$entry" "$plain/a.txt" "$odd/b \"q\".txt"
mapfile -t got <"$work/report.paths"
[[ ${#got[@]} == 2 && ${got[0]} == "$plain/a.txt" && ${got[1]} == "$odd/b \"q\".txt" ]] ||
  fail "menu entry: got '${got[*]}'"
echo "file manager checks passed"
