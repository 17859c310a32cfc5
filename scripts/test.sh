#!/usr/bin/env bash
# Installs what is missing, builds Tressel twice (optimised, and with address and
# undefined-behaviour sanitizers) and runs every test of both builds.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

for preset in sanitize default; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
done

ctest --preset sanitize
ctest --preset default
