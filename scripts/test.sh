#!/usr/bin/env bash
# Builds quelm with the default preset and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian_packages.sh
ensure_debian_packages "${QUELM_BUILD_PACKAGES[@]}" "${QUELM_TOOLKIT_PACKAGES[@]}" \
  "${QUELM_TEST_PACKAGES[@]}"
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"
# The results toolkit, with Debian's python3 (not whatever python3 comes first on PATH).
# Exit status 5 (no tests collected) would mean the suite went missing: it fails like any other.
ls post/tests/test_*.py >/dev/null
QUELM="$PWD/build/default/quelm" /usr/bin/python3 -m pytest -q -p no:cacheprovider post/tests
