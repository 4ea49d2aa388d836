# Sourced by the benchmarks: the goals (goals.sh), builds the image generator
# and the session driver in the test build and makes the benchmark's work
# folder.
#   source bench-setup.sh NAME DEFAULT_MIB [MIB [OBJECTS]]
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$top/bench/goals.sh"
build="${OSTRIVAN_BUILD_DIR:-$top/build}"
export OSTRIVAN_BUILD_DIR="$build"
mib="${3:-$2}"
objects="${4:-20000}"
cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target make_image ostrivan-driver >/dev/null
work="$build/bench-$1"
mkdir -p "$work"

# Builds the 32-bit session driver into build32 for a benchmark named $1;
# ends the benchmark where the host runs no 32-bit build.
build_32bit_driver() {
  source "$top/scripts/host32.sh"
  local reason
  if ! reason=$(why_no_32bit); then
    echo "$1: the 32-bit build does not run here: $reason" >&2
    exit 1
  fi
  build32="${OSTRIVAN_BUILD32_DIR:-$top/build-i686}"
  cmake -S "$top" -B "$build32" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build32" -j"$(nproc)" --target ostrivan-driver >/dev/null
}
