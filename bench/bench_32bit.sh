#!/usr/bin/env bash
# The shipped 32-bit build beside the 64-bit one on the same image of about
# 1 GiB (built by make_image): the open, "全部导出" and the rebuild ("整理另存",
# ECC kind 1), each as the ratio of the 32-bit time to the 64-bit time.
# Medians of RUNS runs, the two builds taking turns in one Wine prefix (the
# 32-bit one started by Wine's 32-bit loader); the load average is shown with
# each run, since the machine may be shared.
#   bench/bench_32bit.sh [RUNS [MIB [OBJECTS]]]   (defaults: 5 runs, 1024 MiB, 14000 objects)
# The goals are those of goals.sh.
set -euo pipefail
runs="${1:-5}"
shift || true
source "$(dirname "$0")/bench-setup.sh" 32bit 1024 "${1:-1024}" "${2:-14000}"
build_32bit_driver bench_32bit
export BENCH_RUNS="$runs" BENCH_MIB="$mib" BENCH_OBJECTS="$objects" BENCH_BUILD="$build" BENCH_BUILD32="$build32"
export BENCH_WORK="$work" BENCH_IMAGE="$work/offline-${mib}m-${objects}.img"
"$top/scripts/with-wine.sh" bash -c '
  set -euo pipefail
  ms_of() { awk -F"\t" -v c="$1" "\$1==\"TIME\" && \$2==c {print \$3}"; }
  median() { sort -n | awk "{v[NR]=\$1} END {print (NR%2) ? v[(NR+1)/2] : int((v[NR/2]+v[NR/2+1])/2)}"; }
  ratio() { awk -v a="$1" -v b="$2" "BEGIN { printf \"%.2f\", a / (b > 0 ? b : 1) }"; }
  load() { cut -d" " -f1 /proc/loadavg; }
  [ -f "$BENCH_IMAGE" ] || "$WINE" "$BENCH_BUILD/bench/make_image.exe" --offline "$(winpath "$BENCH_IMAGE")" "$BENCH_MIB" "$BENCH_OBJECTS"
  out="$BENCH_WORK/runs"
  rm -rf "$out"
  mkdir -p "$out"
  # Runs the driver of one build with the open command first; a message box
  # ends the benchmark.
  drive() {
    local loader=$1 driver=$2 r
    shift 2
    r=$(cd "$out" && WINELOADER=$loader "$loader" "$driver" open "$(winpath "$BENCH_IMAGE")" "$@" | tr -d "\r")
    if printf "%s\n" "$r" | grep -q "^MSG"; then
      printf "%s\n" "$r" | grep -A1 "^MSG" >&2
      exit 1
    fi
    printf "%s\n" "$r"
  }
  # One build: open and export-all, then open and rebuild, each step starting
  # with nothing left to write back; the times go to the files of its label.
  # Both builds write to the same names, removed before each step, so that
  # neither meets the disk in a better state; the first run of each keeps
  # hashes of what it wrote.
  session() {
    local label=$1 loader=$2 driver=$3 i=$4 r
    rm -rf "$out/tree"
    sync
    r=$(drive "$loader" "$driver" export-all "$(winpath "$out/tree")")
    for step in open export-all; do printf "%s\n" "$r" | ms_of "$step" >>"$out/$label-$step"; done
    [ "$i" -gt 1 ] || (cd "$out/tree" && find . -type f -print0 | sort -z | xargs -0 md5sum | md5sum) >"$out/$label-tree.md5"
    rm -rf "$out/tree" "$out/out.img"
    sync
    drive "$loader" "$driver" save "$(winpath "$out/out.img")" 1 0 | ms_of save >>"$out/$label-save"
    [ "$i" -gt 1 ] || md5sum <"$out/out.img" >"$out/$label-image.md5"
    rm -f "$out/out.img"
    echo "run $i, $label: open $(tail -n1 "$out/$label-open") ms, export-all $(tail -n1 "$out/$label-export-all") ms, rebuild $(tail -n1 "$out/$label-save") ms (load $(load))"
  }
  for i in $(seq 1 "$BENCH_RUNS"); do
    # The builds take turns at going first.
    if [ $((i % 2)) -eq 1 ]; then
      session 64 /usr/lib/wine/wine64 "$BENCH_BUILD/tests/ostrivan-driver.exe" "$i"
      session 32 /usr/lib/wine/wine "$BENCH_BUILD32/tests/ostrivan-driver.exe" "$i"
    else
      session 32 /usr/lib/wine/wine "$BENCH_BUILD32/tests/ostrivan-driver.exe" "$i"
      session 64 /usr/lib/wine/wine64 "$BENCH_BUILD/tests/ostrivan-driver.exe" "$i"
    fi
  done
  # The figures count only when both builds give the same results.
  cmp -s "$out/32-tree.md5" "$out/64-tree.md5" && same_tree=yes || same_tree=NO
  cmp -s "$out/32-image.md5" "$out/64-image.md5" && same_image=yes || same_image=NO
  echo "---- medians of $BENCH_RUNS runs; image $(stat -c %s "$BENCH_IMAGE") bytes, $BENCH_OBJECTS objects; 32-bit time / 64-bit time"
  line() {
    local name=$1 step=$2 goal=$3 a b
    a=$(median <"$out/32-$step"); b=$(median <"$out/64-$step")
    echo "$name: 32-bit $a ms, 64-bit $b ms, ratio $(ratio "$a" "$b") (goal at most $goal)"
  }
  line "open" open "$BENCH_GOAL_32BIT_OPEN_RATIO"
  line "export-all" export-all "$BENCH_GOAL_32BIT_EXPORT_RATIO"
  line "rebuild, ECC kind 1" save "$BENCH_GOAL_32BIT_REBUILD_RATIO"
  echo "export-all trees the same: $same_tree; rebuilt images the same: $same_image"
  rm -rf "$out"
'
