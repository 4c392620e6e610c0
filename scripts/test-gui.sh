#!/usr/bin/env bash
# Runs the GUI tests: the real Velmora.exe under Wine, driven from outside by
# tests/gui's driver, on a private Xvfb display as a Chinese Windows would
# show it (LC_ALL=zh_CN.UTF-8). Everything but the placement test runs on a
# large screen; the placement test runs again on a small one. Saves the
# window's screenshot as <build>/screenshots/velmora.png, and those of its
# own windows beside it. Wine checks its heap meanwhile (scripts/lib.sh), so
# a read of freed memory fails a test every time.
# Usage: test-gui.sh [build folder], build/windows by default (the folder
# scripts/test-windows.sh builds and whose prefix it prepares).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(mkdir -p "${1:-$root/build/windows}" && cd "${1:-$root/build/windows}" && pwd)"
prefix="$build/wineprefix"
large_screen=1600x1200x24
small_screen=800x600x24
. "$root/scripts/lib.sh"

ensure_zh_cn_locale
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DVELMORA_WERROR=ON -DVELMORA_BUILD_TESTS=ON >/dev/null
fi
cmake --build "$build" -j"$(build_jobs)" --target Velmora velmora_gui_tests
# Wine's heap checking (scripts/lib.sh) unless VELMORA_HEAP_CHECK=0.
export VELMORA_HEAP_CHECK="${VELMORA_HEAP_CHECK:-1}"
use_wine_prefix "$prefix"

stop_all() {
  stop_wineserver
  stop_xvfb
}
trap stop_all EXIT

work="$build/gui-work"
shots="$build/screenshots"
rm -rf "$work" "$shots"
mkdir -p "$work" "$shots"
export VELMORA_EXE="$(windows_path "$build/app/Velmora.exe")"
export VELMORA_GUI_WORK="$(windows_path "$work")"
driver="$build/tests/gui/velmora_gui_tests.exe"

# A server left over from an interrupted run would keep its old display.
stop_all
mkdir -p "$prefix"
start_wineserver
prepare_wine_prefix "$prefix" "$build/wineboot.log"
# Wine's desktop process takes the display its server first saw; the prefix
# was made without one, so every run below starts a fresh server on its own.
stop_all

# Runs the driver on a new Xvfb screen $1 with the driver's arguments $2...
run_driver() {
  local screen=$1
  shift
  start_wineserver
  start_xvfb "$screen" "$build"
  local result=0
  wine_checked "$driver" "$@" || result=$?
  stop_all
  return "$result"
}

status=0
echo "GUI tests on a $large_screen screen"
export VELMORA_SCREENSHOT="$(windows_path "$shots/velmora.bmp")"
export VELMORA_SCREENSHOTS="$(windows_path "$shots")"  # the main window's own windows
run_driver "$large_screen" || status=$?
unset VELMORA_SCREENSHOT VELMORA_SCREENSHOTS
echo "GUI placement test on a $small_screen screen"
run_driver "$small_screen" --gtest_filter='*Placement*' || status=$?

if [ ! -f "$shots/velmora.bmp" ]; then
  echo "no screenshot was saved" >&2
  status=1
fi
for bmp in "$shots"/*.bmp; do
  [ -f "$bmp" ] || continue
  /usr/bin/convert "$bmp" -strip "${bmp%.bmp}.png"
  rm -f "$bmp"
  echo "screenshot: ${bmp%.bmp}.png"
done
exit "$status"
