#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Tressel need,
# skipping those already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-tools-dev qt6-svg-dev qt6-l10n-tools qt6-translations-l10n
  libgl-dev libx11-dev libxcb1-dev libxkbcommon-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-font-awesome fonts-noto-core fonts-dejavu-core
  xvfb xauth xdotool x11-utils
  python3 time
)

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
