#!/usr/bin/env bash
# Opens the real Velmora window on a demo: builds Velmora.exe, prepares demo/
# (the program, a 股软位置.ini pointing at demo/source with two sample source
# files, and empty demo/Orvane and demo/DZH install folders), and starts the
# program under Wine as a Chinese Windows would run it. Click the buttons and
# watch the record files appear under demo/Orvane and demo/DZH.
# With no DISPLAY it runs on a private Xvfb screen instead, saves a
# screenshot as demo/screenshot.png and ends the program.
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
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
fi
cmake --build "$build" -j"$(build_jobs)" --target Velmora
use_wine_prefix "$prefix"

# The demo folder, made afresh: the location file in the ANSI code page
# (GBK) with CR LF, as a user's editor on a Chinese Windows saves it.
rm -rf "$demo"
mkdir -p "$demo/source" "$demo/Orvane" "$demo/DZH"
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
  stop_all
  start_xvfb 1280x800x24 "$build"
  start_wineserver
  (cd "$demo" && exec wine ./Velmora.exe) &
  velmora_pid=$!
  # Wait for the window, then for its first painting.
  if command -v xwininfo >/dev/null; then
    for _ in $(seq 1 100); do
      if xwininfo -root -tree 2>/dev/null | grep -q '"Velmora5.0"'; then break; fi
      sleep 0.2
    done
    sleep 1
  else
    sleep 6
  fi
  geometry=""
  if command -v xwininfo >/dev/null; then
    geometry="$(xwininfo -name Velmora5.0 2>/dev/null |
      awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
           /^ *Width/ {w=$NF} /^ *Height/ {h=$NF} END {if (w) printf "%dx%d+%d+%d", w, h, x, y}' ||
      true)"
  fi
  if [ -n "$geometry" ]; then
    /usr/bin/import -window root -crop "$geometry" +repage -strip "$demo/screenshot.png"
  else
    /usr/bin/import -window root -strip "$demo/screenshot.png"
  fi
  echo "No display: Velmora ran on a private Xvfb screen; screenshot: $demo/screenshot.png"
  stop_all
  wait "$velmora_pid" 2>/dev/null || true
fi

echo "Record files under $demo:"
(cd "$demo" && find Orvane DZH -type f | sort)
