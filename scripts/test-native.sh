#!/usr/bin/env bash
# Builds the native Linux build (engine on the POSIX layer) and runs its
# tests. Needs no root: only cmake, g++ and GoogleTest (libgtest-dev).
# Arguments go to CMake, e.g. -DCMAKE_PREFIX_PATH=DIR for a GoogleTest
# installed in DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build/native -j"$(build_jobs)"
ctest --test-dir build/native --output-on-failure -j"$(build_jobs)"
