#!/usr/bin/env bash
# Installs what is missing, builds Tressel twice (optimised, and with address and
# undefined-behaviour sanitizers) and runs every test of both builds; then builds
# the Windows program, its zip and installer, and tries the installer under Wine.
# TRESSEL_SKIP_WINDOWS=1 leaves the Windows part out.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

for preset in sanitize default; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
done

ctest --preset sanitize
ctest --preset default

if [[ "${TRESSEL_SKIP_WINDOWS:-0}" != 1 ]]; then
  bash scripts/build-windows.sh
  bash scripts/try-windows.sh
fi
