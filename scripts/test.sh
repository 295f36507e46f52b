#!/usr/bin/env bash
# Builds quelm and runs every test: the C++ tests and the results toolkit's suite (ctest label
# toolkit). Usage: scripts/test.sh [PRESET]   (default: the default preset; dev adds -Werror)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian_packages.sh
ensure_debian_packages "${QUELM_BUILD_PACKAGES[@]}" "${QUELM_TOOLKIT_PACKAGES[@]}" \
  "${QUELM_TEST_PACKAGES[@]}"
preset=${1:-default}
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ls post/tests/test_*.py >/dev/null  # the toolkit's suite must be there to be run
ctest --preset "$preset" -j "$jobs" --no-tests=error
