#!/usr/bin/env bash
# Builds quelm and runs the bundled example deck in a scratch copy of its folder.
# Usage: scripts/example.sh [example-name]   (default: waterflood)
# An example folder may hold a file `options` with the command-line options of its run.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian_packages.sh
ensure_debian_packages "${QUELM_BUILD_PACKAGES[@]}" "${QUELM_TOOLKIT_PACKAGES[@]}"
name=${1:-waterflood}
[ -f "examples/$name/BE3.DAT" ] || { echo "no example named $name under examples/" >&2; exit 2; }
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target quelm
run=$(mktemp -d "${TMPDIR:-/tmp}/quelm-$name.XXXXXX")
cp "examples/$name/BE3.DAT" "$run/"
options=()
[ -f "examples/$name/options" ] && read -r -a options <"examples/$name/options"
(cd "$run" && "$OLDPWD/build/default/quelm" "${options[@]}")
for command in tables plot vtk; do
  QUELM="$PWD/build/default/quelm" post/quelm-results "$command" "$run" >/dev/null
done
echo "The outputs of the $name example are in $run:"
ls -1 "$run"
echo "Its tables, figures and ParaView series (quelm-results) are in $run/results/."
