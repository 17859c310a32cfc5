#!/usr/bin/env bash
# Cross-builds Qt 6 base for 64-bit Windows (mingw-w64) from Debian's own qt6-base
# source, of exactly the version installed for the Linux build, so that moc, uic
# and rcc of /usr match the Windows libraries. The result is installed once into
#   ${TRESSEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tressel}/qt6-base-<version>-mingw64
# and reused while its stamp matches this recipe. The last line printed is the
# prefix, to pass as CMAKE_PREFIX_PATH together with the mingw toolchain file.
#
#   scripts/build-windows-qt.sh                 build if needed, print the prefix
#   scripts/build-windows-qt.sh --print-prefix  print the prefix, build nothing
#   scripts/build-windows-qt.sh --keep-build    leave the build tree for a look
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
toolchain="$repo/cmake/toolchains/mingw-w64-x86_64.cmake"
patch_dir="$repo/scripts/windows/qt-patches"

print_only=false
keep_build=false
for arg in "$@"; do
  case "$arg" in
    --print-prefix) print_only=true ;;
    --keep-build) keep_build=true ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "build-windows-qt.sh: unknown argument: $arg" >&2; exit 2 ;;
  esac
done

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
apt_updated=false
apt_update() {
  if ! $apt_updated; then
    "${sudo_cmd[@]}" apt-get update
    apt_updated=true
  fi
}
install_missing() {
  local missing=() package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    apt_update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# The host Qt comes first: its version names the source to fetch and the cache.
install_missing qt6-base-dev qt6-base-dev-tools
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
cache_root=${TRESSEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tressel}
prefix="$cache_root/qt6-base-$version-mingw64"
stamp="$prefix/.tressel-qt-complete"

if $print_only; then
  echo "$prefix"
  exit 0
fi

# The smallest Qt that still has Widgets and the Windows platform plugin. Bundled
# third-party code is used throughout: the mingw root has no such libraries (and a
# libz there must not be picked up). Direct2D stays on: without it the windows
# platform plugin of 6.4 does not link.
configure_options=(
  -release -shared
  -xplatform win32-g++
  -qt-host-path /usr
  -nomake tests -nomake examples
  -no-opengl -no-dbus -no-vulkan -no-libjpeg -no-icu
  -no-feature-sql -no-feature-network -no-feature-xml -no-feature-concurrent
  -no-feature-printsupport -no-feature-tabletevent
  -qt-zlib -qt-pcre -qt-libpng -qt-harfbuzz -qt-freetype -qt-doubleconversion -qt-libmd4c
)
cmake_options=(
  -G Ninja
  -DCMAKE_TOOLCHAIN_FILE="$toolchain"
  # Debian keeps Qt6HostInfo and the host tools' packages under the multiarch folder.
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
)

patches=()
if [[ -d "$patch_dir" ]]; then
  mapfile -t patches < <(find "$patch_dir" -maxdepth 1 -name '*.patch' | sort)
fi

# What the stamp records: a change of options, patches or toolchain builds anew.
recipe() {
  printf 'qt6-base %s\n' "$version"
  printf 'configure %s\n' "${configure_options[*]}"
  printf 'cmake %s\n' "${cmake_options[*]/$repo/<repo>}"
  x86_64-w64-mingw32-g++-posix --version 2>/dev/null | head -n 1 || true
  sha256sum "$toolchain" "${patches[@]}" | sed "s|$repo/||"
}

install_missing \
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  dpkg-dev cmake ninja-build perl python3 patch xz-utils

if [[ -f "$stamp" ]] && [[ "$(cat "$stamp")" == "$(recipe)" ]]; then
  echo "Qt for Windows is cached; nothing to build."
  echo "$prefix"
  exit 0
fi

# apt-get source needs a deb-src entry. Mirror the machine's own binary entries for
# bookworm in files of ours, leaving the distribution's files alone.
if ! grep -rqsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' \
     /etc/apt/sources.list /etc/apt/sources.list.d/; then
  # deb822 stanzas with a deb type for bookworm, retyped as deb-src.
  stanzas=""
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$file" ]] || continue
    stanzas+=$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
      /(^|\n)Types:[^\n]*deb/ && /(^|\n)Suites:[^\n]*bookworm/ && !/(^|\n)Enabled: *no/ {
        sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$file")
    [[ -z "$stanzas" ]] || stanzas+=$'\n\n'
  done
  # One-line entries, the older format.
  lines=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    sed -n 's/^[[:space:]]*deb\([[:space:]].*bookworm.*\)$/deb-src\1/p' || true)
  if [[ -z "$stanzas" && -z "$lines" ]]; then
    echo "build-windows-qt.sh: no bookworm entry in the apt sources to derive a deb-src entry from" >&2
    exit 1
  fi
  if [[ -n "$stanzas" ]]; then
    echo "Adding Debian source entries in /etc/apt/sources.list.d/tressel-bookworm-src.sources"
    printf '%s\n' "$stanzas" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/tressel-bookworm-src.sources >/dev/null
  fi
  if [[ -n "$lines" ]]; then
    echo "Adding Debian source entries in /etc/apt/sources.list.d/tressel-bookworm-src.list"
    printf '%s\n' "$lines" | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/tressel-bookworm-src.list >/dev/null
  fi
  apt_updated=false
  apt_update
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tressel-qt6-base.XXXXXX")
cleanup() {
  if $keep_build; then
    echo "Build tree kept in $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

echo "Fetching qt6-base $version source"
(cd "$work" && apt-get source --only-source "qt6-base=$version")
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[[ -n "$src" ]] || { echo "build-windows-qt.sh: source folder not found in $work" >&2; exit 1; }

for patch_file in "${patches[@]}"; do
  echo "Applying $(basename "$patch_file")"
  patch -d "$src" -p1 --forward --batch < "$patch_file"
done

rm -rf "$prefix"
mkdir -p "$work/build" "$cache_root"
cd "$work/build"
start=$(date +%s)
"$src/configure" -prefix "$prefix" "${configure_options[@]}" -- "${cmake_options[@]}"
configured=$(date +%s)
cmake --build . --parallel "$(nproc)"
built=$(date +%s)
# Stripped: the DLLs shrink by about 40 % and debug symbols are not shipped anyway.
cmake --install . --strip

# Written last: only a finished install counts as cached.
recipe > "$stamp"
echo "Qt for Windows: configured in $((configured - start)) s, built in $((built - configured)) s," \
  "installed $(du -sh "$prefix" | cut -f1)"
echo "$prefix"
