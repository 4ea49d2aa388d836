#!/usr/bin/env bash
# The screenshot step of scripts/run.sh on a program: the picture lands in a
# folder that did not exist, and one that cannot be saved fails the step and
# says so, instead of reporting a picture that was never made.
# Usage: screenshot.sh OSTRIVAN_EXE
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-env.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
# case | where the picture goes | exit code 0 or not | text the output holds
cases=(
  "a folder that is not there yet|$work/new/build/main.png|0|saved to $work/new/build/main.png"
  "a folder stands where the picture goes|$work/taken.png|1|could not be saved to $work/taken.png"
)
mkdir "$work/taken.png"
for c in "${cases[@]}"; do
  IFS='|' read -r what shot failed text <<<"$c"
  out=$("$here/../../scripts/screenshot.sh" "$exe" "$shot" Ostrivan Ver1.6 2>&1)
  rc=$?
  ok=1
  { [ "$rc" -eq 0 ] && [ "$failed" -eq 0 ]; } || { [ "$rc" -ne 0 ] && [ "$failed" -eq 1 ]; } || ok=0
  grep -qF -- "$text" <<<"$out" || ok=0
  [ "$failed" -eq 1 ] || [ "$(head -c 4 "$shot" 2>/dev/null | tail -c 3)" = PNG ] || ok=0
  if [ "$ok" -eq 1 ]; then echo "ok: $what"; else echo "FAIL: $what: exit code $rc; output:"; echo "$out"; fails=$((fails + 1)); fi
done
[ "$fails" -eq 0 ]
