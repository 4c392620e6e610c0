#!/usr/bin/env bash
# Runs the GUI tests: the real Velmora.exe under Wine, driven from outside by
# tests/gui's driver, on a private Xvfb display as a Chinese Windows would
# show it (LC_ALL=zh_CN.UTF-8). Everything but the placement test runs on a
# large screen; the placement test runs again on a small one. Saves the
# window's screenshot as <build>/screenshots/velmora.png.
# Usage: test-gui.sh [build folder], build/windows by default (the folder
# scripts/test-windows.sh builds and whose prefix it prepares).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(mkdir -p "${1:-$root/build/windows}" && cd "${1:-$root/build/windows}" && pwd)"
prefix="$build/wineprefix"
large_screen=1600x1200x24
small_screen=800x600x24

# Without this glibc locale Wine garbles Chinese file names such as 股软位置.ini.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target Velmora velmora_gui_tests

export LC_ALL=zh_CN.UTF-8
export WINEDEBUG=-all
export WINEPREFIX="$prefix"
export WINEDLLOVERRIDES="mscoree,mshtml="

# A Windows path for Wine's Z: drive.
windows_path() { local p="Z:$1"; printf '%s' "${p//\//\\}"; }

xvfb_pid=""
stop_all() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
}
trap stop_all EXIT

# Starts Xvfb with screen $1 on a display it picks itself; sets DISPLAY.
start_xvfb() {
  local fifo="$build/xvfb-display.$$"
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$fifo" 2>"$build/xvfb.log" &
  xvfb_pid=$!
  local display
  read -r display <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$display"
}

# The prefix as scripts/test-windows.sh prepares it: each step only when it is
# missing, so a prefix that script made is used as it is.
prepare_prefix() {
  if [ ! -f "$prefix/system.reg" ]; then
    if ! wineboot -i >"$build/wineboot.log" 2>&1; then
      cat "$build/wineboot.log" >&2
      exit 1
    fi
  fi
  local fonts="$prefix/drive_c/windows/Fonts"
  if [ ! -f "$fonts/tahoma.ttf" ]; then
    mkdir -p "$fonts"
    cp /usr/share/wine/fonts/*.ttf "$fonts/"  # Tahoma; Marlett for the close glyph
  fi
  if ! grep -q '"SimSun"="WenQuanYi Micro Hei"' "$prefix/user.reg" 2>/dev/null; then
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v SimSun /t REG_SZ \
      /d 'WenQuanYi Micro Hei' /f >/dev/null
  fi
  if ! grep -q '"Decorated"="N"' "$prefix/user.reg" 2>/dev/null; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null
  fi
  # With no window manager, Wine otherwise waits a second for each window it
  # hides (every message box, every closed window) to be withdrawn.
  if ! grep -q '"Managed"="N"' "$prefix/user.reg" 2>/dev/null; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null
  fi
}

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
wineserver -p
prepare_prefix
# Wine's desktop process takes the display its server first saw; the prefix
# was made without one, so every run below starts a fresh server on its own.
stop_all

# Runs the driver on a new Xvfb screen $1 with the driver's arguments $2...
run_driver() {
  local screen=$1
  shift
  wineserver -p
  start_xvfb "$screen"
  local result=0
  wine "$driver" "$@" || result=$?
  stop_all
  return "$result"
}

status=0
echo "GUI tests on a $large_screen screen"
VELMORA_SCREENSHOT="$(windows_path "$shots/velmora.bmp")" run_driver "$large_screen" || status=$?
echo "GUI placement test on a $small_screen screen"
run_driver "$small_screen" --gtest_filter='*Placement*' || status=$?

if [ -f "$shots/velmora.bmp" ]; then
  /usr/bin/convert "$shots/velmora.bmp" -strip "$shots/velmora.png"
  rm -f "$shots/velmora.bmp"
  echo "screenshot: $shots/velmora.png"
else
  echo "no screenshot was saved" >&2
  status=1
fi
exit "$status"
