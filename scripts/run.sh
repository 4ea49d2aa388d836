#!/usr/bin/env bash
# Installs what is missing, builds, and starts one of the programs under Wine:
#   bash scripts/run.sh [ostrivan|sorvinda]     (ostrivan when not named)
# With no display it runs on Xvfb, saves a screenshot of the main window and
# says where; then it closes the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-ostrivan}
case "$program" in
  ostrivan) title=("Ostrivan" "Ver1.6") ;;
  sorvinda) title=("Sorvinda" "ver 1.3") ;;
  *) echo "run: which program? ostrivan or sorvinda" >&2; exit 2 ;;
esac
bash "$top/scripts/setup.sh"
"$top/scripts/build-win32.sh"
build="${OSTRIVAN_BUILD_DIR:-$top/build}"
export OSTRIVAN_BUILD_DIR="$build"
# The shipped program is 32-bit; where it cannot run here the same sources
# built for 64-bit Windows are started instead.
source "$top/scripts/host32.sh"
if reason=$(why_no_32bit); then
  exe="$top/build-win32/$program/$program.exe"
  export OSTRIVAN_WINE_BITS=32 WINEPREFIX="$top/build-win32/wineprefix"
else
  cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j"$(nproc)" --target "$program"
  exe="$build/$program/$program.exe"
  echo "run: $reason; starting the 64-bit build $exe"
fi
if [ -n "${DISPLAY:-}" ]; then
  exec "$top/scripts/wine-exec.sh" "$exe"
fi
"$top/scripts/with-wine.sh" "$top/scripts/screenshot.sh" "$exe" "$build/$program-main-window.png" "${title[@]}"
