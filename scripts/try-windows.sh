#!/usr/bin/env bash
# Tries the Windows build as a user would, under Wine on a virtual display of its
# own with a small window manager, driven with xdotool:
#   - the installer (silent) installs per user, with the English module beside the
#     program, a Start-menu entry and an uninstall entry;
#   - the installed Tressel.exe, started in an empty folder, writes Tressel.ENU there
#     (hidden, system) and starts itself again once; the caption reads "Tressel  1.3";
#   - a start with a folder, from a folder of the user's as Explorer's verb starts
#     it, opens its window without a restart and writes no module there;
#   - F6, pressed while another program's window has the focus, lists the folder
#     named on the clipboard; two files are added through the file dialog; Start
#     copies both into every visible subfolder, byte for byte, and none into a
#     hidden or system one; Ctrl+C in the closing notice copies its framed text;
#   - started from the Start-menu entry with an American English user language, the
#     windows are English;
#   - the uninstaller removes the program, the entry and the uninstall entry.
# Screenshots of both language variants go to <try folder>/screenshots. Prints one
# line per check and exits non-zero when any check failed.
#
#   scripts/try-windows.sh        after scripts/build-windows.sh
# Environment: TRESSEL_DIST (where the installer is, default dist),
#              TRESSEL_WINDOWS_TRY (the try folder, default build/windows-try).
set -uo pipefail
exec </dev/null

repo=$(cd "$(dirname "$0")/.." && pwd)
dist_root=${TRESSEL_DIST:-$repo/dist}
try_dir=${TRESSEL_WINDOWS_TRY:-$repo/build/windows-try}
version=$(sed -n 's/^project(Tressel VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
installer="$dist_root/tressel-$version-setup.exe"
caption="Tressel  $(cut -d. -f1,2 <<<"$version")"
module_source="$repo/resources/language/Tressel.ENU.json"
started=$(date +%s)

note() { printf '%s\n' "$*"; }
passed=0
failed=0
failures=()
check() {  # check NAME CONDITION-COMMAND... : one line per check
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    note "PASS  $name"
  else
    failed=$((failed + 1))
    failures+=("$name")
    note "FAIL  $name"
  fi
}
fatal() {
  note "try-windows.sh: $*" >&2
  exit 1
}

[[ -f "$installer" ]] || fatal "no installer at $installer; run scripts/build-windows.sh first"
bash "$repo/scripts/install-deps.sh" --windows >/dev/null || fatal "the packages of the try could not be installed"

wine_loader=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[[ -x "$wine_loader" ]] || fatal "wine64 is missing"
# Without address randomisation, as cmake/toolchains/wine-run.sh says why: a start
# of Debian's Wine now and then finds the fixed address of the shared user data taken.
wine=("$wine_loader")
if setarch -R true 2>/dev/null; then
  wine=(setarch -R "$wine_loader")
fi

rm -rf "$try_dir"
mkdir -p "$try_dir/screenshots" "$try_dir/locale"
try_dir=$(cd "$try_dir" && pwd)
shots="$try_dir/screenshots"
prefix="$try_dir/wineprefix"

# Everything started here is ended here, by its own process id.
xvfb_pid=""
wm_pid=""
helper_pids=()
cleanup() {
  if [[ -d "$prefix" ]]; then
    WINEPREFIX="$prefix" timeout 20 "$wineserver" -k >/dev/null 2>&1
    WINEPREFIX="$prefix" timeout 20 "$wineserver" -w >/dev/null 2>&1
  fi
  local pid
  for pid in "${helper_pids[@]}" $wm_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null
  done
  sleep 0.5
  for pid in "${helper_pids[@]}" $wm_pid $xvfb_pid; do
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Wine takes the user's language from the Unix locale, which glibc must know: the
# try makes the two it needs in a folder of its own instead of changing the system.
for locale in fa_IR en_US; do
  timeout 120 localedef -i "$locale" -f UTF-8 "$try_dir/locale/$locale.UTF-8" >/dev/null 2>&1 ||
    [[ -f "$try_dir/locale/$locale.UTF-8/LC_CTYPE" ]] ||
    fatal "cannot make the locale $locale.UTF-8"
done

# A display of our own, and a window manager that keeps the focus as a desktop does.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$try_dir/display" >"$try_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [[ -s "$try_dir/display" ]] && break
  sleep 0.1
done
[[ -s "$try_dir/display" ]] || fatal "Xvfb did not start (see $try_dir/xvfb.log)"
export DISPLAY=":$(head -n 1 "$try_dir/display")"
evilwm --fn fixed >"$try_dir/wm.log" 2>&1 &
wm_pid=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

# Wine in a prefix of its own, without the Mono and Gecko installers and without
# the menu builder, which would write Linux menu entries into this user's home.
unset LC_ALL LANGUAGE LC_MESSAGES
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all LOCPATH="$try_dir/locale"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LANG=fa_IR.UTF-8
note "Making the Wine prefix $prefix"
timeout 180 "${wine[@]}" wineboot --init >"$try_dir/wineboot.log" 2>&1 || fatal "wineboot failed (see $try_dir/wineboot.log)"
# Wine 8 makes its prefixes Windows 7; the installer, like Qt 6, wants Windows 10.
timeout 60 "${wine[@]}" winecfg /v win10 >>"$try_dir/wineboot.log" 2>&1 || fatal "winecfg failed"
drive_c="$prefix/drive_c"

# Waits up to SECONDS for COMMAND to succeed.
wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.2
  done
}
# Named or not: the system's file dialog has no title of its own.
visible_windows() { xdotool search --onlyvisible --name --class '.' 2>/dev/null | sort -u; }
# The one visible window that is not among BEFORE (a list of ids).
new_window() {
  comm -13 <(printf '%s\n' "$1") <(visible_windows) | head -n 1
}
window_appeared() { [[ -n "$(new_window "$1")" ]]; }
windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null; }
# The one visible window named NAME that is not among BEFORE: a notice, known by its
# title. Any new window will not do there: Wine maps another program's window anew
# now and then (its Notepad, after Tressel's file dialog), and it counts as new.
new_window_named() {
  comm -13 <(printf '%s\n' "$2") <(windows_named "$1" | sort -u) | head -n 1
}
window_named_appeared() { [[ -n "$(new_window_named "$1" "$2")" ]]; }
window_named() { [[ -n "$(windows_named "$1")" ]]; }
# Ended, or ended and not yet reaped.
process_ended() { ! kill -0 "$1" 2>/dev/null || [[ "$(ps -o stat= -p "$1")" == Z* ]]; }
window_gone() { ! xdotool getwindowname "$1" >/dev/null 2>&1 || ! visible_windows | grep -qx "$1"; }
# The Tressel processes of this prefix (Wine shows the Windows path as command).
tressel_pids() {
  local pid
  for pid in $(pgrep -f 'Tressel\.exe' 2>/dev/null); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$prefix" && echo "$pid"
  done
}
# A click inside a window gives it Wine's focus as well as the X focus.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
focus_by_click() {
  timeout 10 xdotool windowactivate --sync "$1" >/dev/null 2>&1
  click "$@"
  sleep 0.3
}
has_focus() { [[ -n "$1" && "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]]; }
screenshot() { timeout 20 import -window root "$shots/$1" 2>/dev/null; }
window_image() { timeout 20 import -window "$1" "$2" 2>/dev/null; }
# Every Tressel process seen from now until a window named CAPTION has been shown
# for three seconds (at most a minute), in the order they were seen; a restart
# shows as a second one.
watch_starts() {
  local end=$((SECONDS + 60)) seen=" " pid
  while ((SECONDS < end)); do
    for pid in $(tressel_pids); do
      [[ "$seen" == *" $pid "* ]] || seen+="$pid "
    done
    if ((end - SECONDS > 3)) && window_named "$1"; then
      end=$((SECONDS + 3))
    fi
    sleep 0.1
  done
  echo $seen
}
# Puts TEXT on the X clipboard; Wine's programs read it from there.
set_clipboard() {
  printf '%s' "$1" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
  helper_pids+=($!)
  sleep 0.3
}
clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }
clipboard_is() { [[ "$(clipboard; echo .)" == "$1." ]]; }
same_bytes() { cmp -s "$1" "$2"; }
# Wine keeps the DOS attributes in an extended attribute of the Unix file.
hidden_and_system() {
  python3 - "$1" <<'EOF'
import os, sys
try:
    value = int(os.getxattr(sys.argv[1], "user.DOSATTRIB").decode().strip("\0"), 16)
except OSError:
    sys.exit(1)
sys.exit(0 if value & 0x6 == 0x6 else 1)
EOF
}
# The framed text that Ctrl+C in a notice copies: Wine hands it to X with line
# feeds only (the Windows clipboard holds carriage return and line feed).
framed_notice() {  # TITLE BUTTON LINE...
  local rule=---------------------------
  local title=$1 button=$2
  shift 2
  printf '%s\n' "$rule" "$title" "$rule" "$@" "$rule" "$button   " "$rule"
}

# Fixtures: a folder tree with visible, hidden and system subfolders, two source
# files (one of several copy blocks, one with a blank in its name), an empty folder.
mkdir -p "$drive_c/try/empty" "$drive_c/try/src" \
  "$drive_c/try/dest/alpha/beta" "$drive_c/try/dest/gamma" "$drive_c/try/dest/فارسی" \
  "$drive_c/try/dest/hidden/inner" "$drive_c/try/dest/system"
head -c 100003 /dev/urandom >"$drive_c/try/src/one.bin"
printf 'second file\r\nof the try\r\n' >"$drive_c/try/src/two words.txt"
timeout 60 "${wine[@]}" cmd /c 'attrib +h C:\try\dest\hidden & attrib +s C:\try\dest\system' \
  >/dev/null 2>&1
listed=(alpha alpha/beta gamma فارسی)
refused=(. hidden hidden/inner system)
sources=(one.bin "two words.txt")

# 1. The installer.
note "Installing $(basename "$installer") silently"
timeout 120 "${wine[@]}" "$installer" /S >"$try_dir/setup.log" 2>&1
check "the installer ends with 0" test $? -eq 0
install_dir=$(find "$drive_c/users" -maxdepth 6 -type d -path '*/AppData/Local/Programs/Tressel' | head -n 1)
check "the installer installs into %LOCALAPPDATA%\\Programs\\Tressel" test -n "$install_dir"
install_dir=${install_dir:-$drive_c/missing}
installed_files_match() {
  diff -r -x Tressel.ENU -x Uninstall.exe "$dist_root/tressel-$version-win64" "$install_dir" >/dev/null
}
check "the installed files are the program folder's" installed_files_match
check "the uninstaller is installed" test -f "$install_dir/Uninstall.exe"
check "the English module lies beside the program" same_bytes "$module_source" "$install_dir/Tressel.ENU"
check "the installed module is hidden and system" hidden_and_system "$install_dir/Tressel.ENU"
menu_entry=$(find "$drive_c/users" -maxdepth 9 -path '*/Start Menu/Programs/Tressel.lnk' | head -n 1)
check "the Start menu has an entry for Tressel" test -n "$menu_entry"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tressel'
# A second install over the first replaces the hidden module too (a hidden file
# cannot simply be overwritten on Windows); it is spoilt first to show that.
[[ -f "$install_dir/Tressel.ENU" ]] && : >"$install_dir/Tressel.ENU"
timeout 120 "${wine[@]}" "$installer" /S >>"$try_dir/setup.log" 2>&1
check "a second install over the first ends with 0" test $? -eq 0
module_installed() {
  same_bytes "$module_source" "$install_dir/Tressel.ENU" && hidden_and_system "$install_dir/Tressel.ENU"
}
check "it writes the module anew, hidden and system" module_installed
uninstall_entry() { timeout 30 "${wine[@]}" reg query "$uninstall_key" "$@" 2>/dev/null; }
uninstall_entry_names_version() { uninstall_entry /v DisplayVersion | grep -q "REG_SZ[[:space:]]*$version"; }
check "the uninstall entry names version $version" uninstall_entry_names_version
# Explorer's verb on folders and on a folder's background, and Send To, for this user.
folder_verb='HKCU\Software\Classes\Directory\shell\Tressel'
background_verb='HKCU\Software\Classes\Directory\Background\shell\Tressel'
reg_default() { timeout 30 "${wine[@]}" reg query "$1" /ve 2>/dev/null | tr -d '\r' | grep REG_SZ; }
# The verb's name as the registry holds it (exported: the console would lose its
# Persian letters); Persian, as the try's language is.
verb_named() {
  timeout 30 "${wine[@]}" reg export "$1" 'C:\try\verb.reg' /y >/dev/null 2>&1 &&
    iconv -f UTF-16 -t UTF-8 "$drive_c/try/verb.reg" | tr -d '\r' |
    grep -Fqx '@="کپی فایل‌ها در همهٔ زیرپوشه‌ها با Tressel"'
}
verb_starts() { reg_default "$1\command" | grep -Fq "\\Tressel.exe\" \"$2\""; }
check "Explorer's folders have a Tressel verb" verb_named "$folder_verb"
check "the folder verb starts Tressel.exe with the folder (%1)" verb_starts "$folder_verb" "%1"
check "a folder's background has a Tressel verb" verb_named "$background_verb"
check "the background verb starts Tressel.exe with the folder (%V)" verb_starts "$background_verb" "%V"
send_to=$(find "$drive_c/users" -maxdepth 9 -path '*/SendTo/*Tressel*.lnk' | head -n 1)
check "Send To has an entry for Tressel" test -n "$send_to"

# 2. The first start in an empty folder, in Persian.
note "First start in C:\\try\\empty"
(cd "$drive_c/try/empty" && exec "${wine[@]}" "$install_dir/Tressel.exe" >"$try_dir/first-start.log" 2>&1) &
first_pid=$!
helper_pids+=("$first_pid")
starts=$(watch_starts "$caption")
note "Tressel processes seen: $starts (the first start: $first_pid)"
check "the first start writes Tressel.ENU into its current folder" test -f "$drive_c/try/empty/Tressel.ENU"
check "the first start's process ends" process_ended "$first_pid"
check "it starts one new copy, which stays" test "$starts" = "$first_pid $(tressel_pids)"
check "a restarted copy shows its window" window_named "$caption"
check "the written module is the program's own" same_bytes "$module_source" "$drive_c/try/empty/Tressel.ENU"
check "the written module is hidden and system" hidden_and_system "$drive_c/try/empty/Tressel.ENU"

# 3. The caption, from the version resource.
main=$(windows_named "$caption" | head -n 1)
check "the caption reads \"$caption\"" test -n "$main"
[[ -n "$main" ]] || fatal "no main window; stopping ($passed passed, $failed failed)"
xdotool windowmove "$main" 20 60 >/dev/null 2>&1
sleep 0.5
screenshot persian-start.png

# 3b. A later start with a folder, as Explorer's verb starts one per folder: it hands
# the folder to the window that runs and ends, and that window lists it.
note "A later start with C:\\try\\handed"
mkdir -p "$drive_c/try/handed/one" "$drive_c/try/handed/two"
pids_before=$(tressel_pids)
window_image "$main" "$try_dir/before-handover.png"
timeout 120 "${wine[@]}" "$install_dir/Tressel.exe" 'C:\try\handed' >"$try_dir/handover.log" 2>&1
check "a later start with a folder ends with 0" test $? -eq 0
check "no second window: the running program is the same" test "$(tressel_pids)" = "$pids_before"
folder_list_changed() {
  window_image "$main" "$try_dir/now.png" &&
    [[ "$(compare -metric AE -crop 481x233+8+286 "$1" "$try_dir/now.png" null: 2>&1)" != 0 ]]
}
check "the running window lists the folder handed over" \
  wait_for 10 folder_list_changed "$try_dir/before-handover.png"
screenshot persian-handover.png

# 4. F6 with another program's window focused. Wine delivers a registered hot key
# only while one of its own windows has the focus, so the other window is Wine's
# Notepad in the same prefix.
before=$(visible_windows)
"${wine[@]}" notepad >/dev/null 2>&1 &
helper_pids+=($!)
wait_for 30 window_appeared "$before"
notepad=$(new_window "$before")
check "another program's window opens" test -n "$notepad"
if [[ -n "$notepad" ]]; then
  xdotool windowsize "$notepad" 480 240 windowmove "$notepad" 760 60 >/dev/null 2>&1
  sleep 0.5
  focus_by_click "$notepad" 100 100
fi
check "the other window has the focus" has_focus "$notepad"
set_clipboard 'C:\try\dest'
window_image "$main" "$try_dir/before-f6.png"
xdotool key F6
# The folder list (8, 286, 481 × 233 in the window) no longer looks as in BEFORE.
list_changed() {
  window_image "$main" "$try_dir/now.png" &&
    [[ "$(compare -metric AE -crop 481x233+8+286 "$1" "$try_dir/now.png" null: 2>&1)" != 0 ]]
}
check "F6 fills the folder list while the other window has the focus" \
  wait_for 10 list_changed "$try_dir/before-f6.png"
check "the other window keeps the focus" has_focus "$notepad"
screenshot persian-f6.png

# 5. Two files through the file dialog.
before=$(visible_windows)
focus_by_click "$main" 578 161  # Add File
wait_for 20 window_appeared "$before"
dialog=$(new_window "$before")
check "Add File opens the file dialog" test -n "$dialog"
if [[ -n "$dialog" ]]; then
  note "The file dialog: \"$(xdotool getwindowname "$dialog")\""
  xdotool type --delay 20 'C:\try\src'
  xdotool key Return
  sleep 1
  # Wine's dialog keeps the folder's path in the box after it opened the folder.
  xdotool key ctrl+a
  xdotool type --delay 20 '"one.bin" "two words.txt"'
  sleep 0.3
  screenshot persian-file-dialog.png
  xdotool key Return
  check "the file dialog closes on the two names" wait_for 10 window_gone "$dialog"
fi

# 6. Start: every visible subfolder gets both files.
before=$(visible_windows)
focus_by_click "$main" 576 562  # Start
wait_for 60 window_named_appeared Tressel "$before"
notice=$(new_window_named Tressel "$before")
check "the run ends with a notice" test -n "$notice"
copies_made() {
  local folder file
  for folder in "${listed[@]}"; do
    for file in "${sources[@]}"; do
      cmp -s "$drive_c/try/src/$file" "$drive_c/try/dest/$folder/$file" || return 1
    done
  done
}
no_copies_refused() {
  local folder file
  for folder in "${refused[@]}"; do
    for file in "${sources[@]}"; do
      [[ ! -e "$drive_c/try/dest/$folder/$file" ]] || return 1
    done
  done
}
check "every visible subfolder holds both files, byte for byte" copies_made
check "no copy lands in the chosen folder itself or a hidden or system one" no_copies_refused
screenshot persian-run.png

# 7. Ctrl+C in the closing notice.
if [[ -n "$notice" ]]; then
  focus_by_click "$notice" 200 25
  xdotool key ctrl+c
  expected=$(framed_notice Tressel "تائید" "اتمام عملیات" Completion)
  check "Ctrl+C copies the closing notice's framed text" wait_for 5 clipboard_is "$expected"$'\n'
  [[ $(clipboard) == "$expected" ]] || { note "  clipboard:"; clipboard | sed 's/^/    /'; }
  # The hot keys act while a notice holds the window.
  window_image "$main" "$try_dir/before-f6-in-notice.png"
  set_clipboard 'C:\try\dest\alpha'
  xdotool key F6
  check "F6 lists another folder while the notice is open" \
    wait_for 10 list_changed "$try_dir/before-f6-in-notice.png"
  screenshot persian-f6-in-notice.png
  xdotool key Return
  check "Enter closes the notice" wait_for 10 window_gone "$notice"
fi

tressel_ended() { [[ -z "$(tressel_pids)" ]]; }
focus_by_click "$main" 200 559  # the folder progress bar takes no click
xdotool key alt+F4
check "Alt+F4 ends the program" wait_for 20 tressel_ended

# 7b. With no window running, a start with a folder in a folder of the user's, as
# Explorer starts its folder verb: it runs in the program's folder, where the module
# lies, so it opens its window without a first start and leaves no module behind.
note "A start with C:\\try\\handed from C:\\try\\browsed"
mkdir -p "$drive_c/try/browsed"
(cd "$drive_c/try/browsed" && exec "${wine[@]}" "$install_dir/Tressel.exe" 'C:\try\handed' \
  >"$try_dir/verb-start.log" 2>&1) &
helper_pids+=($!)
starts=$(watch_starts "$caption")
note "Tressel processes seen: $starts"
check "a start with a folder from elsewhere opens its window without a restart" \
  test "$(wc -w <<<"$starts")" -eq 1
check "it writes no module where it was started" test ! -e "$drive_c/try/browsed/Tressel.ENU"
verb_window=$(windows_named "$caption" | head -n 1)
if [[ -n "$verb_window" ]]; then
  focus_by_click "$verb_window" 200 559
  xdotool key alt+F4
fi
check "that window ends with Alt+F4" wait_for 20 tressel_ended

# 8. The English variant: started from the Start-menu entry (the program's own
# folder, the module beside it) with an American English user language.
note "Starting the Start-menu entry with LANG=en_US.UTF-8"
module_state() { stat -c '%i %s %Y' "$install_dir/Tressel.ENU" 2>/dev/null; }
installed_module=$(module_state)
entry_target=$(timeout 30 "${wine[@]}" winepath -w "$menu_entry" 2>/dev/null)
LANG=en_US.UTF-8 timeout 30 "${wine[@]}" start "$entry_target" >"$try_dir/english-start.log" 2>&1 &
helper_pids+=($!)
starts=$(watch_starts "$caption")
note "Tressel processes seen: $starts"
check "the English window appears" window_named "$caption"
check "a start beside the module does not restart" test "$(wc -w <<<"$starts")" -eq 1
check "the start leaves the installed module as it was" test "$(module_state)" = "$installed_module"
modules_written=$(find "$drive_c" -iname tressel.enu | sort)
check "no module is written outside the install folder and the first start's" \
  test "$modules_written" = "$(printf '%s\n' "$install_dir/Tressel.ENU" "$drive_c/try/empty/Tressel.ENU" | sort)"
main=$(windows_named "$caption" | head -n 1)
if [[ -n "$main" ]]; then
  xdotool windowmove "$main" 20 60 >/dev/null 2>&1
  sleep 0.5
  screenshot english-start.png
  before=$(visible_windows)
  focus_by_click "$main" 576 562  # Start with empty lists
  wait_for 20 window_named_appeared Error "$before"
  notice=$(new_window_named Error "$before")
  check "Start with empty lists raises a notice" test -n "$notice"
  if [[ -n "$notice" ]]; then
    screenshot english-notice.png
    focus_by_click "$notice" 200 25
    xdotool key ctrl+c
    expected=$(framed_notice Error OK "فایلی انتخاب نشده است!" "No file selected")
    check "the notice is the English variant's (title Error, button OK)" \
      wait_for 5 clipboard_is "$expected"$'\n'
    [[ $(clipboard) == "$expected" ]] || { note "  clipboard:"; clipboard | sed 's/^/    /'; }
    xdotool key Return
    wait_for 10 window_gone "$notice"
  fi
  focus_by_click "$main" 200 559
  xdotool key alt+F4
  check "Alt+F4 ends the English program" wait_for 20 tressel_ended
fi

# 9. The uninstaller (it runs on from a copy of itself, so its end is waited for).
note "Uninstalling"
timeout 60 "${wine[@]}" "$install_dir/Uninstall.exe" /S >"$try_dir/uninstall.log" 2>&1
check "the uninstaller removes the install folder" wait_for 60 test ! -e "$install_dir"
check "the uninstaller removes the Start-menu entry" test ! -e "$menu_entry"
uninstall_entry_gone() { ! uninstall_entry >/dev/null; }
check "the uninstaller removes the uninstall entry" uninstall_entry_gone
verbs_gone() { [[ -z $(reg_default "$folder_verb") && -z $(reg_default "$background_verb") ]]; }
check "the uninstaller removes Explorer's verbs" verbs_gone
check "the uninstaller removes the Send To entry" test ! -e "$send_to"

note "Screenshots: $shots"
note "Took $(($(date +%s) - started)) s."
if ((failed > 0)); then
  note "Failed:"
  printf '  %s\n' "${failures[@]}"
fi
note "Windows: $passed passed, $failed failed"
((failed == 0))
