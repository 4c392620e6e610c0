#!/usr/bin/env bash
# Tests the portable zip as a first-time user meets it: made by
# scripts/make-zip.sh, unpacked into a folder that is not D:\, its layout
# checked (the sample source file in "示例", outside the empty data folder
# "数据"; line 8 of the location file the relative "数据\"), then
# velmora-install.exe run under Wine from another current folder, as a
# scheduled task starts it: the data folder is found beside the location
# file, and with lines 4 and 6 set to two install folders the sample, once
# copied into the data folder, is installed.
# Usage: test-zip.sh [build folder], build/windows by default (the folder
# and prefix scripts/test-windows.sh prepares).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(mkdir -p "${1:-$root/build/windows}" && cd "${1:-$root/build/windows}" && pwd)"
work="$build/zip-test"

. "$root/scripts/lib.sh"
ensure_zh_cn_locale
use_wine_prefix "$build/wineprefix"

fail() {
  echo "zip test: $*" >&2
  exit 1
}

zip_file="$(bash "$root/scripts/make-zip.sh" "$build" | grep '\.zip$' | head -n 1)"
rm -rf "$work"
mkdir -p "$work/软件" "$work/orvane/t0002" "$work/dzh/userdata" "$work/elsewhere"
# As Windows' own unpacking reads it: names marked UTF-8 as UTF-8.
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
  "$zip_file" "$work/软件"
velmora="$work/软件/Velmora"

for f in Velmora.exe velmora-install.exe 股软位置.ini 使用说明.txt 示例/5示例指标.txt; do
  [ -f "$velmora/$f" ] || fail "the zip lacks $f"
done
[ -d "$velmora/数据" ] || fail "the zip lacks the data folder 数据"
[ -z "$(ls -A "$velmora/数据")" ] || fail "the data folder is not empty: $(ls "$velmora/数据")"
line8="$(iconv -f GBK -t UTF-8 "$velmora/股软位置.ini" | sed -n '8p' | tr -d '\r')"
[ "$line8" = '数据\' ] || fail "line 8 of the location file is '$line8'"
for n in 3 5 7; do
  label="$(iconv -f GBK -t UTF-8 "$velmora/股软位置.ini" | sed -n "${n}p")"
  case "$label" in *下一行*) ;; *) fail "line $n does not say what the next line holds: $label" ;; esac
done

# The user's own install folders on lines 4 and 6, as they would type them.
iconv -f GBK -t UTF-8 "$velmora/股软位置.ini" | tr -d '\r' |
  ORVANE="$(windows_path "$work/orvane")" DZH="$(windows_path "$work/dzh")" \
    awk 'NR == 4 {print ENVIRON["ORVANE"]; next} NR == 6 {print ENVIRON["DZH"]; next} {print}' |
  sed 's/$/\r/' | iconv -f UTF-8 -t GBK >"$work/location.tmp"
mv "$work/location.tmp" "$velmora/股软位置.ini"

mkdir -p "$build/wineprefix"
trap stop_wineserver EXIT
stop_wineserver  # a server left over from an interrupted run
start_wineserver
prepare_wine_prefix "$build/wineprefix" "$work/wineboot.log"
installer="$(windows_path "$velmora/velmora-install.exe")"

# From another folder, the data folder is still the one beside the file.
# Output through a file: Wine's helper processes keep an inherited pipe open.
# A file gets the ANSI code page, here 936.
run_installer() {
  status=0
  (cd "$work/elsewhere" && wine "$installer" "$@" >"$work/out.txt" 2>&1) || status=$?
  out="$(iconv -f CP936 -t UTF-8 <"$work/out.txt" | tr -d '\r')"
}

run_installer check
[ "$status" -eq 0 ] || fail "check in the empty data folder exited $status: $out"
case "$out" in *"源文件 0 个"*) ;; *) fail "check did not read the empty data folder: $out" ;; esac

cp "$velmora/示例/5示例指标.txt" "$velmora/数据/"
run_installer all --verbose
[ "$status" -eq 0 ] || fail "installing the sample exited $status: $out"
case "$out" in
  *"待导入的文件（$(windows_path "$velmora/数据")\\）："*) ;;
  *) fail "the data folder was not resolved beside the location file: $out" ;;
esac
[ -s "$work/orvane/t0002/signals/signals_user_5/1_600000.dat" ] || fail "no Orvane record file"
[ -s "$work/dzh/userdata/selfdata/DZH_5示例指标/sh600000.dat" ] || fail "no DZH record file"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "something was written into the current folder"
echo "zip test passed: $zip_file"
