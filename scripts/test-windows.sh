#!/usr/bin/env bash
# Builds the Windows build (mingw-w64) and runs its tests under Wine, in a
# fresh private prefix set up as a Chinese Windows with the fonts and window
# settings the window tests need, Wine checking its heap (scripts/lib.sh).
# Usage: test-windows.sh [build folder], build/windows by default.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(mkdir -p "${1:-$root/build/windows}" && cd "${1:-$root/build/windows}" && pwd)"
prefix="$build/wineprefix"
. "$root/scripts/lib.sh"

ensure_zh_cn_locale
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DVELMORA_WERROR=ON -DVELMORA_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j"$(build_jobs)"
[ -z "${VELMORA_BUILD_ONLY:-}" ] || exit 0  # only the build (scripts/test-all.sh makes it ahead)

# Wine's heap checking (scripts/lib.sh) unless VELMORA_HEAP_CHECK=0.
export VELMORA_HEAP_CHECK="${VELMORA_HEAP_CHECK:-1}"
use_wine_prefix "$prefix"
export VELMORA_WINEPREFIX="$prefix"  # read by scripts/wine-run.sh, wherever ctest runs a test

if [ -d "$prefix" ]; then
  stop_wineserver  # a server left over from an interrupted run
  rm -rf "$prefix"
fi
mkdir -p "$prefix"

# One persistent server for every Wine process of this run; always stopped.
start_wineserver
trap stop_wineserver EXIT
prepare_wine_prefix "$prefix" "$build/wineboot.log"

status=0
(cd "$build" && ctest --output-on-failure -j"$(build_jobs)") || status=$?
exit "$status"
