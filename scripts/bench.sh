#!/usr/bin/env bash
# Builds the install benchmark natively in Release (build/bench) and runs it.
# With --windows it times the Windows build instead: velmora-install.exe and
# the floor program velmora_floor.exe, built in Release (build/bench-windows),
# run under Wine as a Chinese Windows (zh_CN.UTF-8, code page 936) in that
# folder's private prefix, with one server for the run, stopped at the end.
# Other arguments go to the benchmark: --small for a tenth of the workload,
# --keep to leave its work folder in place, --lookup for the lookup rows
# alone, --undo for the undo rows alone, --look for the look row alone
# (native). Exits 1 when an output is
# wrong or a target is missed, naming each missed target at the end. Not part
# of the test command.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
. scripts/lib.sh
jobs="${VELMORA_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}"

windows=""
args=()
for arg in "$@"; do
  if [ "$arg" = --windows ]; then windows=1; else args+=("$arg"); fi
done

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVELMORA_SANITIZE=OFF >/dev/null
cmake --build build/bench -j"$jobs" --target velmora_bench >/dev/null
if [ -z "$windows" ]; then
  exec build/bench/bench/velmora_bench ${args[@]+"${args[@]}"}
fi

build="$root/build/bench-windows"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$jobs" --target velmora-install velmora_floor velmora_lookup velmora_undo_question >/dev/null

ensure_zh_cn_locale
use_wine_prefix "$build/wineprefix"
mkdir -p "$WINEPREFIX"
stop_wineserver  # this prefix's server, left over from an interrupted run
# One persistent server, so that each timed program starts as fast as it can.
start_wineserver
trap stop_wineserver EXIT
prepare_wine_prefix "$WINEPREFIX" "$build/wineboot.log"

build/bench/bench/velmora_bench --windows "$build" ${args[@]+"${args[@]}"}
