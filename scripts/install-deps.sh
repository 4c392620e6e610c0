#!/usr/bin/env bash
# Installs, with apt-get, what building and testing Velmora needs on Debian 12,
# and the zh_CN.UTF-8 locale Wine needs to read Chinese file names. Quiet and
# quick when everything is already there.
set -euo pipefail

packages=(cmake g++ make libgtest-dev googletest g++-mingw-w64-x86-64 wine wine64
          xvfb xauth x11-apps imagemagick fonts-wine fonts-wqy-microhei locales zip
          clang-14 clang-tidy-14 libclang-rt-14-dev e2fsprogs util-linux x11-utils python3)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

. "$(dirname "$0")/lib.sh"
ensure_zh_cn_locale
