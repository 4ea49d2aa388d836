# Sourced by the benchmarks (through bench-setup.sh): the speed goals, one set
# that every benchmark prints its figures against.
# "全部导出" takes at most this many times Debian's unyaffs on the same image.
export BENCH_GOAL_EXPORT_RATIO=1.5
# The rebuild ("整理另存", ECC kind 1) writes at least this many MB/s of output.
export BENCH_GOAL_REBUILD_MBPS=400
# The scan (open) reads at least this many MB/s of image.
export BENCH_GOAL_SCAN_MBPS=1000
# The shipped 32-bit build takes at most this many times the 64-bit build's
# time on the same image of about 1 GiB (bench_32bit.sh): open, "全部导出" and
# the rebuild.
export BENCH_GOAL_32BIT_OPEN_RATIO=1.1
export BENCH_GOAL_32BIT_EXPORT_RATIO=1.1
export BENCH_GOAL_32BIT_REBUILD_RATIO=1.1
