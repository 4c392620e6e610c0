#!/usr/bin/env bash
# Opens the real Velmora window on a demo: builds Velmora.exe, prepares demo/
# (the program, a 股软位置.ini pointing at demo/source with two sample source
# files, and demo/Orvane and demo/DZH install folders that hold only their
# programs' own empty folders, t0002 and userdata), and starts the
# program under Wine as a Chinese Windows would run it. Click the buttons and
# watch the record files appear under demo/Orvane and demo/DZH.
# With no DISPLAY it runs on a private Xvfb screen instead: a driver clicks
# "一键安装", saves a screenshot with the completion box as
# demo/screenshot.png and ends the program. Either way it prints what went
# into the record files, as dates and values.
# Usage: run-demo.sh [build folder], build/windows by default.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(mkdir -p "${1:-$root/build/windows}" && cd "${1:-$root/build/windows}" && pwd)"
demo="$root/demo"
# A prefix of its own: the test scripts start theirs afresh on every run.
prefix="$build/demo-wineprefix"

. "$root/scripts/lib.sh"

bash "$root/scripts/install-deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DVELMORA_WERROR=ON -DVELMORA_BUILD_TESTS=ON >/dev/null
fi
cmake --build "$build" -j"$(build_jobs)" --target Velmora velmora_demo_driver velmora-install
use_wine_prefix "$prefix"

# The demo folder, made afresh: the location file in the ANSI code page
# (GBK) with CR LF, as a user's editor on a Chinese Windows saves it.
rm -rf "$demo"
# The programs' own folders, as their installs have them: without them the
# window asks before installing.
mkdir -p "$demo/source" "$demo/Orvane/t0002" "$demo/DZH/userdata"
cp "$build/app/Velmora.exe" "$demo/"
cp "$root/app/samples/"*.txt "$demo/source/"
printf '%s\r\n' \
  "股票软件安装位置（第 4、6、8 行分别是 Orvane、大智慧和自定义数据文件夹）" \
  "演示用：三个文件夹都在 demo 文件夹里" \
  "Orvane 安装目录：" \
  "$(windows_path "$demo/Orvane")" \
  "大智慧安装目录：" \
  "$(windows_path "$demo/DZH")" \
  "自定义数据文件夹（以 \\ 结尾）：" \
  "$(windows_path "$demo/source")\\" |
  iconv -f UTF-8 -t GBK >"$demo/股软位置.ini"

stop_all() {
  stop_wineserver
  stop_xvfb
}
trap stop_all EXIT
mkdir -p "$prefix"
stop_all  # a server left over from an interrupted demo
start_wineserver
prepare_wine_prefix "$prefix" "$build/demo-wineboot.log"

if [ -n "${DISPLAY:-}" ]; then
  # Wine's desktop process keeps the display its server started with.
  stop_all
  echo "Velmora runs on $DISPLAY; close its window to end the demo."
  (cd "$demo" && wine ./Velmora.exe) || true
else
  # No display: the driver clicks "一键安装" in the real window on a private
  # Xvfb screen, as the window tests do, and saves the screenshot with the
  # first completion box showing.
  stop_all
  start_xvfb 1280x800x24 "$build"
  start_wineserver
  status=0
  wine "$build/tests/gui/velmora_demo_driver.exe" "$(windows_path "$demo/Velmora.exe")" \
    "$(windows_path "$demo")" "$(windows_path "$demo/screenshot.bmp")" || status=$?
  stop_all
  if [ -f "$demo/screenshot.bmp" ]; then
    /usr/bin/convert "$demo/screenshot.bmp" -strip "$demo/screenshot.png"
    rm -f "$demo/screenshot.bmp"
    echo "No display: Velmora ran on a private Xvfb screen; one click on 一键安装; screenshot: $demo/screenshot.png"
  fi
  if [ "$status" -ne 0 ]; then
    echo "the one-click install in the window did not end as expected" >&2
    exit "$status"
  fi
fi

echo "What went into the record files under $demo:"
start_wineserver
(cd "$demo" && find Orvane DZH -type f -name '*.dat' | LC_ALL=C sort) | while read -r file; do
  # Into a pipe it writes the ANSI code page, 936 here.
  wine "$build/cli/velmora-install.exe" show "$(windows_path "$demo/$file")" |
    iconv -f CP936 -t UTF-8 | tr -d '\r'
done
