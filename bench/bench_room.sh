#!/usr/bin/env bash
# The shipped 32-bit build's room for an image when the user opens images
# through the system's own open dialog, many times in one process. One
# process of the 32-bit session driver opens, through the real dialog: an
# image of MIB MiB, a sparse 3 GiB file (refused: no room), the image again
# and a copy of it, ROUNDS times over; after each step it prints its room
# (the largest block of address space it can still reserve, the largest
# free region and all free regions, in MiB). The last lines give the room
# with no image open: at the start, and the least after the dialogs.
#   bench/bench_room.sh [ROUNDS [MIB [OBJECTS]]]   (defaults: 5 rounds, 981 MiB, 14000 objects)
set -euo pipefail
rounds="${1:-5}"
shift || true
source "$(dirname "$0")/bench-setup.sh" room 981 "${1:-981}" "${2:-14000}"
build_32bit_driver bench_room
export BENCH_ROUNDS="$rounds" BENCH_BUILD="$build" BENCH_BUILD32="$build32" BENCH_WORK="$work"
export BENCH_IMAGE="$work/edit-${mib}m-${objects}.img" BENCH_MIB="$mib" BENCH_OBJECTS="$objects"
"$top/scripts/with-wine.sh" bash -c '
  set -euo pipefail
  [ -f "$BENCH_IMAGE" ] || "$WINE" "$BENCH_BUILD/bench/make_image.exe" --offline "$(winpath "$BENCH_IMAGE")" "$BENCH_MIB" "$BENCH_OBJECTS"
  copy="$BENCH_WORK/rebuilt1.img" sparse="$BENCH_WORK/sparse3G.img"
  [ -f "$copy" ] || cp "$BENCH_IMAGE" "$copy"
  [ -f "$sparse" ] || { head -c 2112 "$BENCH_IMAGE" >"$sparse"; truncate -s 3G "$sparse"; }
  args=(room)
  for i in $(seq 1 "$BENCH_ROUNDS"); do
    for f in "$BENCH_IMAGE" "$sparse" "$BENCH_IMAGE" "$copy"; do args+=(dialog-open "$(winpath "$f")" room); done
  done
  # Before the dialogs: the same process with the scripted open only.
  before=$(cd "$BENCH_WORK" && WINELOADER=/usr/lib/wine/wine /usr/lib/wine/wine "$BENCH_BUILD32/tests/ostrivan-driver.exe" \
    room open "$(winpath "$sparse")" room | tr -d "\r")
  out=$(cd "$BENCH_WORK" && WINELOADER=/usr/lib/wine/wine /usr/lib/wine/wine "$BENCH_BUILD32/tests/ostrivan-driver.exe" \
    "${args[@]}" | tr -d "\r")
  printf "%s\n" "$out" | grep -E "^(ROOM|OPENED|MSG)"
  # The room with no image open: at the start and after each refused open.
  least() { awk -F"\t" "/^MSG/ {m=1; next} /^ROOM/ && m {if (min==\"\" || \$2<min) min=\$2; m=0} END {print min}"; }
  echo "---- $BENCH_ROUNDS rounds; image $(stat -c %s "$BENCH_IMAGE") bytes"
  echo "room at the start: $(printf "%s\n" "$out" | awk -F"\t" "/^ROOM/ {print \$2; exit}") MiB"
  echo "least room with no image open, scripted open only: $(printf "%s\n" "$before" | grep -E "^(ROOM|MSG)" | least) MiB"
  echo "least room with no image open, after the real dialogs: $(printf "%s\n" "$out" | grep -E "^(ROOM|MSG)" | least) MiB"
'
