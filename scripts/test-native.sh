#!/usr/bin/env bash
# Checks that no include points up a floor or loops between folders
# (scripts/check_includes.py), then builds the native Linux build (engine on
# the POSIX layer) and runs its tests. Needs no root: only python3, cmake,
# g++ and GoogleTest (libgtest-dev).
# Arguments go to CMake, e.g. -DCMAKE_PREFIX_PATH=DIR for a GoogleTest
# installed in DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
python3 scripts/check_includes.py
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR=ON -DVELMORA_BUILD_TESTS=ON "$@" >/dev/null
cmake --build build/native -j"$(build_jobs)"
ctest --test-dir build/native --output-on-failure -j"$(build_jobs)"
