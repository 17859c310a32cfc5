#!/usr/bin/env bash
# Builds Tressel for 64-bit Windows on this Debian machine and packs it three ways:
#   dist/tressel-<version>-win64/       the program folder: Tressel.exe,
#                                       tressel-copy.exe, the Qt DLLs and plugins
#                                       they load, the licences
#   dist/tressel-<version>-win64.zip    that folder, zipped
#   dist/tressel-<version>-setup.exe    the installer (per user, no administrator
#                                       rights, the English module beside the program)
# Installs whatever is missing first (as root or with sudo). Qt for Windows is
# cross-built once from Debian's own source by scripts/build-windows-qt.sh and taken
# from its cache afterwards. scripts/try-windows.sh then tries the installer under
# Wine.
#
#   scripts/build-windows.sh
# Environment: TRESSEL_WINDOWS_BUILD (build folder, default build/windows-app),
#              TRESSEL_DIST (output folder, default dist).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${TRESSEL_WINDOWS_BUILD:-$repo/build/windows-app}
dist_root=${TRESSEL_DIST:-$repo/dist}
triple=x86_64-w64-mingw32

bash "$repo/scripts/install-deps.sh" --windows

mkdir -p "$build_dir" "$dist_root"
build_dir=$(cd "$build_dir" && pwd)
dist_root=$(cd "$dist_root" && pwd)

# Qt: built here on the first run only (about 22 minutes on two idle cores). The
# last line it prints is its prefix.
bash "$repo/scripts/build-windows-qt.sh" | tee "$build_dir/qt.log"
qt_prefix=$(tail -n 1 "$build_dir/qt.log")
[[ -f "$qt_prefix/bin/Qt6Core.dll" ]] || {
  echo "build-windows.sh: no Qt for Windows in $qt_prefix" >&2
  exit 1
}

cmake -S "$repo" -B "$build_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/mingw-w64-x86_64.cmake" \
  -DCMAKE_PREFIX_PATH="$qt_prefix" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DTRESSEL_BUILD_UI=ON -DTRESSEL_BUILD_TESTS=OFF -DTRESSEL_BUILD_BENCH=OFF
cmake --build "$build_dir" --target Tressel tressel-copy

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[[ -n "$version" ]] || { echo "build-windows.sh: no project version in the build" >&2; exit 1; }
name="tressel-$version-win64"
dist_dir="$dist_root/$name"
echo "Assembling $dist_dir"
rm -rf "$dist_dir" "$dist_root/$name.zip" "$dist_root/tressel-$version-setup.exe"
mkdir -p "$dist_dir/platforms" "$dist_dir/styles" "$dist_dir/licenses"

# The programs without their symbol tables (the resources stay).
for program in src/app/Tressel.exe src/cli/tressel-copy.exe; do
  "$triple-strip" --strip-unneeded -o "$dist_dir/$(basename "$program")" "$build_dir/$program"
done
# The plugins Qt loads from the program's folder: the Windows platform, without
# which no window opens, and the style that draws the system's own controls.
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$dist_dir/platforms/"
cp "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$dist_dir/styles/"

# Every DLL that a shipped file imports is either shipped too (taken from Qt's
# folder, then its own imports in turn) or part of Windows itself. Anything else,
# say a compiler runtime DLL, stops the build.
declare -A windows_dll=()
for dll in advapi32 authz comdlg32 d3d9 d3d11 dwmapi dwrite dxgi gdi32 imm32 kernel32 \
  mpr msvcrt netapi32 ole32 oleaut32 shcore shell32 shlwapi user32 userenv uxtheme version \
  winmm ws2_32 wtsapi32 api-ms-win-core-synch-l1-2-0 api-ms-win-core-winrt-l1-1-0 \
  api-ms-win-core-winrt-string-l1-1-0; do
  windows_dll[$dll.dll]=1
done
imports_of() {
  "$triple-objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'
}
pending=("$dist_dir"/*.exe "$dist_dir"/platforms/*.dll "$dist_dir"/styles/*.dll)
while ((${#pending[@]} > 0)); do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  while read -r dll; do
    if [[ -f "$dist_dir/$dll" ]]; then
      continue
    elif [[ -f "$qt_prefix/bin/$dll" ]]; then
      cp "$qt_prefix/bin/$dll" "$dist_dir/"
      pending+=("$dist_dir/$dll")
    elif [[ -z "${windows_dll[${dll,,}]:-}" ]]; then
      echo "build-windows.sh: $(basename "$file") imports $dll, which is neither shipped nor part of Windows" >&2
      exit 1
    fi
  done < <(imports_of "$file")
done

# Licences, with Windows line ends so that every editor shows them as lines.
crlf() { sed -e 's/\r$//' -e 's/$/\r/' "$@"; }
crlf "$repo/LICENSE" > "$dist_dir/LICENSE.txt"
crlf "$repo/resources/THIRD-PARTY-NOTICES.txt" "$repo/packaging/windows/THIRD-PARTY-NOTICES.txt" \
  > "$dist_dir/THIRD-PARTY-NOTICES.txt"
crlf /usr/share/common-licenses/LGPL-3 > "$dist_dir/licenses/LGPL-3.txt"
crlf /usr/share/doc/qt6-base-dev/copyright > "$dist_dir/licenses/qt6-base.txt"
crlf /usr/share/doc/mingw-w64-x86-64-dev/copyright > "$dist_dir/licenses/mingw-w64.txt"

# The same bytes from the same sources: every file carries the time of the last
# commit, and the zip lists them in one order.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$repo" log -1 --format=%ct 2>/dev/null || date +%s)}
find "$dist_dir" -exec touch -h -d "@$epoch" {} +
(cd "$dist_root" && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X -9 "$name.zip" -@)

# The installer's file list: every file of the folder, installed and removed by
# name, so that the uninstaller removes nothing it did not install.
nsis_dir="$build_dir/nsis"
mkdir -p "$nsis_dir"
{
  echo "; Generated by scripts/build-windows.sh from $name."
  echo "!macro TresselInstallFiles"
  (cd "$dist_dir" && find . -type d | LC_ALL=C sort) | while read -r folder; do
    folder=${folder#.}
    echo "  SetOutPath \"\$INSTDIR${folder//\//\\}\""
    find "$dist_dir$folder" -maxdepth 1 -type f | LC_ALL=C sort | while read -r file; do
      echo "  File \"$file\""
    done
  done
  echo "!macroend"
  echo "!macro TresselRemoveFiles"
  (cd "$dist_dir" && find . -type f | LC_ALL=C sort) | while read -r file; do
    file=${file#.}
    echo "  Delete \"\$INSTDIR${file//\//\\}\""
  done
  (cd "$dist_dir" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | while read -r folder; do
    folder=${folder#.}
    echo "  RMDir \"\$INSTDIR${folder//\//\\}\""
  done
  echo "!macroend"
} > "$nsis_dir/files.nsh"

makensis -V2 -INPUTCHARSET UTF8 \
  -DVERSION="$version" \
  -DFILE_LIST="$nsis_dir/files.nsh" \
  -DMODULE_FILE="$repo/resources/language/Tressel.ENU.json" \
  -DICON_FILE="$build_dir/tressel.ico" \
  -DOUT_FILE="$dist_root/tressel-$version-setup.exe" \
  "$repo/packaging/windows/tressel.nsi"

echo "Windows build of Tressel $version:"
(cd "$dist_root" && du -ab "$name" | sort -k2 | awk '{ printf "  %10d  %s\n", $1, $2 }')
ls -l "$dist_root/$name.zip" "$dist_root/tressel-$version-setup.exe" | awk '{ printf "  %10d  %s\n", $5, $9 }'
