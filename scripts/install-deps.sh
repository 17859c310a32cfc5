#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Tressel need,
# skipping those already there.
#
#   scripts/install-deps.sh            the Linux build and its tests, and the Windows
#                                      build of the Qt-free program with its tests
#   scripts/install-deps.sh --windows  the Windows build, its packages and its try
#                                      under Wine (scripts/build-windows.sh and
#                                      scripts/try-windows.sh call this)
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  # The sanitizer build is compiled by Clang (a second compiler's warnings, and
  # quicker at it than GCC); both presets link with lld.
  clang-14 libclang-rt-14-dev lld
  qt6-base-dev qt6-tools-dev qt6-svg-dev qt6-l10n-tools qt6-translations-l10n
  libgl-dev libx11-dev libxcb1-dev libxkbcommon-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-font-awesome fonts-noto-core fonts-dejavu-core
  xvfb xauth xdotool xclip x11-utils
  # The accessibility tests read the windows over the accessibility bus, one of them
  # from outside through pyatspi.
  dbus at-spi2-core python3-pyatspi
  # A real screen reader hears the program: Orca, its speech written to its debug log
  # (speech-dispatcher's dummy module), and the X ping a window manager sends.
  orca speech-dispatcher python3-xlib
  # A window manager that frames windows as ICCCM says, for the placement tests.
  openbox
  python3 time
  # The copies' digest in tressel-copy's reports (XXH3, header-only, for Windows too).
  libxxhash-dev
  # F6 and F7 on Wayland: the portal's global shortcuts over D-Bus, the clipboard read
  # through the data-control protocol (wayland-scanner makes its client code). The
  # Wayland bed of the hot-key tests: KWin on a virtual output with its shortcut
  # daemon, the portal with KDE's backend, Qt's Wayland platform, KWin's fake-input
  # protocol for keys.
  libwayland-dev libwayland-bin kwin-wayland xdg-desktop-portal xdg-desktop-portal-kde
  qt6-wayland qtwayland5 plasma-wayland-protocols
  # Load beside the window and process tests, to try them as a busy CI machine runs them.
  stress-ng
  # The network-share bed (sftp-server behind socat, mounted with sshfs), the
  # fault-injecting FUSE file system of the process tests, and the parallel recipes
  # that the share benchmarks compare against.
  sshfs openssh-sftp-server socat fuse3 libfuse3-dev parallel
  # The gvfs share beds (tests/support/gvfs_bed.sh): SMB and NFS as a GNOME desktop
  # reaches them, through gvfs's FUSE folder. Samba's smbd, NFS-Ganesha with its VFS
  # backend behind rpcbind, gvfsd with its SMB and NFS backends and FUSE bridge, gio
  # (libglib2.0-bin, below) to mount, and ip for the bed's own network namespace.
  samba gvfs-daemons gvfs-backends gvfs-fuse nfs-ganesha nfs-ganesha-vfs rpcbind iproute2
  # The Debian package and its checks.
  dpkg-dev file help2man lintian desktop-file-utils appstream bash-completion man-db
  # gio launch starts the menu entry as a desktop does; GLib's own parser (python3-gi)
  # reads the Nemo actions' command lines as Nemo does.
  libglib2.0-bin python3-gi
  # The taskbar's progress and the desktop notification, checked on a private session
  # bus against a mock notification daemon.
  python3-dbusmock
  # The Windows build of the Qt-free program and its tests under Wine.
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64
)

windows_packages=(
  # The cross build: Debian's Qt source is built with the same compilers
  # (scripts/build-windows-qt.sh), moc, uic and rcc come from the host Qt.
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  cmake ninja-build python3 qt6-base-dev qt6-base-dev-tools fonts-font-awesome libxxhash-dev
  # The installer and the zip.
  nsis zip
  # The try under Wine: a display with a small window manager, keys and clipboard
  # driven from outside, screenshots, a font that covers Persian, and the locale
  # sources from which the try makes its Persian and English locales.
  wine64 xvfb xauth xdotool xclip evilwm imagemagick fonts-noto-core locales
)

case "${1:-}" in
  "") ;;
  --windows) packages=("${windows_packages[@]}") ;;
  *) echo "install-deps.sh: unknown argument: $1" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
