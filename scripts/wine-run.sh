#!/usr/bin/env bash
# Runs a Windows program under Wine as a Chinese Windows would: ANSI code
# page 936, short dates yyyy/M/d, in the private prefix of the build folder
# (VELMORA_WINEPREFIX, else ./wineprefix of the current build folder).
set -euo pipefail
export LC_ALL=zh_CN.UTF-8
export WINEDEBUG=-all
export WINEPREFIX="${VELMORA_WINEPREFIX:-${WINEPREFIX:-$PWD/wineprefix}}"
exec wine "$@"
