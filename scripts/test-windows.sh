#!/usr/bin/env bash
# Builds the Windows build (mingw-w64) and runs its tests under Wine, in a
# fresh private prefix set up as a Chinese Windows with the fonts and window
# settings the window tests need. Usage: test-windows.sh [build folder],
# build/windows by default.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(mkdir -p "${1:-$root/build/windows}" && cd "${1:-$root/build/windows}" && pwd)"
prefix="$build/wineprefix"

# Without this glibc locale Wine garbles Chinese file names such as 股软位置.ini.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)"

export LC_ALL=zh_CN.UTF-8
export WINEDEBUG=-all
export WINEPREFIX="$prefix"
export VELMORA_WINEPREFIX="$prefix"  # read by scripts/wine-run.sh, wherever ctest runs a test
# No Mono or Gecko installer: nothing here needs them, and they would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ -d "$prefix" ]; then
  wineserver -k 2>/dev/null || true  # a server left over from an interrupted run
  wineserver -w 2>/dev/null || true
  rm -rf "$prefix"
fi
mkdir -p "$prefix"

# One persistent server for every Wine process of this run; always stopped.
wineserver -p
trap 'wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true' EXIT

# Its start-up chatter goes to a log, shown only when it fails.
if ! wineboot -i >"$build/wineboot.log" 2>&1; then
  cat "$build/wineboot.log" >&2
  exit 1
fi
mkdir -p "$prefix/drive_c/windows/Fonts"
# Debian's Wine does not load its own fonts (Tahoma; Marlett for the caption's
# close glyph) unless they lie in the prefix.
cp /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/"
# Chinese text in the window's SimSun font, else it shows as empty boxes.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v SimSun /t REG_SZ \
  /d 'WenQuanYi Micro Hei' /f >/dev/null
# With no window manager, Wine draws the Windows caption itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null

status=0
(cd "$build" && ctest --output-on-failure) || status=$?
exit "$status"
