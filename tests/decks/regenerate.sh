#!/usr/bin/env bash
# Rewrites the expected outputs of one or more whole-run cases from the current build.
# Review the diff before committing: every change must be explained.
# Usage: tests/decks/regenerate.sh CASE [CASE ...]   (run from anywhere; needs build/default/quelm)
# A case's `options` file holds the command-line options of its run.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
quelm=${QUELM:-$root/build/default/quelm}
for case in "$@"; do
  folder=$root/tests/decks/$case
  [ -f "$folder/BE3.DAT" ] || { echo "no case $case" >&2; exit 2; }
  run=$(mktemp -d)
  cp "$folder/BE3.DAT" "$run/"
  options=()
  [ -f "$folder/options" ] && read -r -a options <"$folder/options"
  status=0
  (cd "$run" && "$quelm" "${options[@]}" >"$run/.stdout" 2>"$run/.stderr") || status=$?
  rm -rf "$folder/expected"
  mkdir "$folder/expected"
  for f in "$run"/*; do
    [ "$(basename "$f")" = BE3.DAT ] || cp "$f" "$folder/expected/"
  done
  cp "$run/.stdout" "$folder/expected/stdout"
  [ -s "$run/.stderr" ] && cp "$run/.stderr" "$folder/expected/stderr"
  [ "$status" = 0 ] || echo "$status" > "$folder/expected/exit_status"
  rm -rf "$run"
  echo "$case: exit $status, $(ls "$folder/expected" | wc -l) files"
done
