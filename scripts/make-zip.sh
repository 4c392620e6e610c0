#!/usr/bin/env bash
# Builds the portable zip dist/Velmora-5.0-win64.zip: Velmora.exe and the
# console installer velmora-install.exe, a sample 股软位置.ini whose line 8
# names the empty data folder "数据" beside it (relative, so it holds
# wherever the zip is unpacked), a sample source file in its own folder
# "示例" (outside the data folder, so that nothing of it is installed until
# the user copies it there), and the Chinese guide 使用说明.txt, all in one
# folder "Velmora".
# Reproducible: fixed time stamps (SOURCE_DATE_EPOCH, else the last commit's
# time), a sorted list, fixed attributes, UTF-8 names marked as such.
# Usage: make-zip.sh [build folder], build/windows by default.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/lib.sh"
build="$(mkdir -p "${1:-$root/build/windows}" && cd "${1:-$root/build/windows}" && pwd)"
out="$root/dist/Velmora-5.0-win64.zip"
stage="$build/zip-stage"
epoch="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DVELMORA_WERROR=ON -DVELMORA_BUILD_TESTS=ON >/dev/null
fi
cmake --build "$build" -j"$(build_jobs)" --target Velmora velmora-install

rm -rf "$stage"
mkdir -p "$stage/Velmora/数据" "$stage/Velmora/示例"
# The programs as linked: stripped, with no time stamp.
cp "$build/app/Velmora.exe" "$build/cli/velmora-install.exe" "$stage/Velmora/"
cp "$root/app/samples/5示例指标.txt" "$stage/Velmora/示例/"
# Text files as Windows Notepad shows them: CR LF; the location file in the
# ANSI code page (GBK), the guide in UTF-8 with its byte-order mark.
printf '%s\r\n' \
  "股票软件安装位置（第 4、6、8 行分别是 Orvane、大智慧和自定义数据文件夹，请按本机修改）" \
  "（其余各行是说明，程序不读取）" \
  "下一行填 Orvane 的安装文件夹（里面有 t0002 文件夹的那一个）：" \
  'D:\Orvane' \
  "下一行填大智慧的安装文件夹（里面有 userdata 文件夹的那一个）：" \
  'D:\dzh365' \
  "下一行是自定义数据文件夹；“数据\”指本文件旁边的“数据”文件夹：" \
  '数据\' |
  iconv -f UTF-8 -t GBK >"$stage/Velmora/股软位置.ini"
{ printf '\xEF\xBB\xBF'; sed 's/$/\r/' "$root/app/使用说明.txt"; } >"$stage/Velmora/使用说明.txt"

mkdir -p "$(dirname "$out")"
rm -f "$out"
# Python's zipfile marks non-ASCII names as UTF-8, which Info-ZIP's zip
# does not; Windows needs the mark to show the Chinese names.
# Folders as entries of their own ("name/"), so that the empty data folder
# is unpacked too.
(cd "$stage" && { find Velmora -mindepth 1 -type d -printf '%p/\n'; find Velmora -type f; } |
  LC_ALL=C sort) |
  python3 -c '
import sys, time, zipfile

out, epoch, stage = sys.argv[1], int(sys.argv[2]), sys.argv[3]
stamp = time.gmtime(max(epoch, 315532800))[:6]  # zip times start in 1980
with zipfile.ZipFile(out, "w") as archive:
    for name in sys.stdin.read().splitlines():
        if name.endswith("/"):
            entry = zipfile.ZipInfo(name, date_time=stamp)
            entry.create_system = 0
            entry.external_attr = 0x10  # directory
            archive.writestr(entry, b"")
            continue
        with open(stage + "/" + name, "rb") as source:
            data = source.read()
        entry = zipfile.ZipInfo(name, date_time=stamp)
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.create_system = 0  # MS-DOS attributes, as Windows writes them
        entry.external_attr = 0x20  # archive
        archive.writestr(entry, data, compresslevel=9)
' "$out" "$epoch" "$stage"
rm -rf "$stage"
echo "$out"
unzip -l "$out"
