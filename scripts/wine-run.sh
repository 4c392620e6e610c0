#!/usr/bin/env bash
# Runs a Windows program under Wine as a Chinese Windows would: ANSI code
# page 936, short dates yyyy/M/d, in the private prefix of the build folder:
# VELMORA_WINEPREFIX, else WINEPREFIX, else the wineprefix folder of the
# build folder (the nearest folder above the current one with a
# CMakeCache.txt, since ctest runs each test in its own subfolder), else
# ./wineprefix. scripts/test-windows.sh makes the prefix. With
# VELMORA_HEAP_CHECK=1 (as test-windows.sh runs ctest) Wine checks its heap
# and a fault it reports fails the program (scripts/lib.sh).
set -euo pipefail
. "$(dirname "$0")/lib.sh"

prefix="${VELMORA_WINEPREFIX:-${WINEPREFIX:-}}"
if [ -z "$prefix" ]; then
  dir="$PWD"
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir="$(dirname "$dir")"; done
  if [ -f "$dir/CMakeCache.txt" ]; then prefix="$dir/wineprefix"; else prefix="$PWD/wineprefix"; fi
fi
use_wine_prefix "$prefix"
wine_checked "$@"
