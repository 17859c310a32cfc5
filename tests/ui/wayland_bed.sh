#!/usr/bin/env bash
# Runs a command on a Wayland desktop of its own: KWin on a virtual output, with its
# shortcut daemon inside, in a private session bus where the desktop portal and
# KDE's backend for it start on demand; a fresh home, so that no key bound by an
# earlier run is remembered. Exits with the command's status, or 77 (skipped) where
# KWin is not installed.
# Usage: wayland_bed.sh COMMAND [ARGUMENT...]
set -euo pipefail

kwin=$(command -v kwin_wayland || true)
if [[ -z $kwin ]]; then
  echo "SKIP: kwin_wayland is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi

work=$(mktemp -d)
# The portal's document store mounts a file system in the runtime folder and may
# not have let it go yet when the bus ends.
cleanup() {
  if mountpoint -q "$work/runtime/doc" 2>/dev/null; then
    fusermount3 -u -z "$work/runtime/doc" 2>/dev/null || umount -l "$work/runtime/doc" || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
mkdir -m 700 "$work/runtime"
mkdir "$work/home"
# The packaged binary carries a file capability; where that lies outside the
# bounding set, as in a container, exec fails with EPERM. A copy carries none.
cp "$kwin" "$work/kwin_wayland"

# The session: what the command ends with is written where this script reads it,
# because KWin's own status says nothing of the command it ran.
cat >"$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
# KWin passes on the session's standard error only.
"$@" >&2
echo $? >"$TRESSEL_BED_STATUS"
SESSION
chmod +x "$work/session.sh"

export TRESSEL_BED_STATUS="$work/status"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=tressel-bed
export KDE_FULL_SESSION=true QT_QPA_PLATFORM=wayland
unset DISPLAY XDG_DATA_HOME QT_QPA_PLATFORMTHEME GTK_USE_PORTAL DESKTOP_SESSION
# KWin offers its fake-input protocol, by which the tests press keys, only to
# programs it trusts; on this bed it trusts every client.
# Without these in the bus's activation environment the shortcut daemon and the
# portal's KDE backend, started on demand, find no desktop and abort.
command=$(printf '%q ' "$work/session.sh" "$@")
dbus-run-session -- bash -c "
  dbus-update-activation-environment XDG_CURRENT_DESKTOP XDG_SESSION_TYPE WAYLAND_DISPLAY \
    XDG_RUNTIME_DIR HOME XDG_CONFIG_HOME KDE_FULL_SESSION QT_QPA_PLATFORM
  KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 exec '$work/kwin_wayland' --virtual --no-lockscreen --socket tressel-bed \
    --width 1280 --height 1024 --exit-with-session '$command'"
if [[ ! -s $work/status ]]; then
  echo "FAIL: the desktop ended before the command did" >&2
  exit 1
fi
exit "$(cat "$work/status")"
