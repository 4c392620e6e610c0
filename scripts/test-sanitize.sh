#!/usr/bin/env bash
# Builds the native unit tests with AddressSanitizer and UndefinedBehavior-
# Sanitizer (float-cast-overflow and float-divide-by-zero included; any
# report stops the test) in build/sanitize, and runs them with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
cmake -S . -B build/sanitize -DVELMORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_WERROR=ON -DVELMORA_BUILD_TESTS=ON >/dev/null
cmake --build build/sanitize -j"$(build_jobs)"
[ -z "${VELMORA_BUILD_ONLY:-}" ] || exit 0  # only the build (scripts/test-all.sh makes it ahead)
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir build/sanitize --output-on-failure -j"$(build_jobs)"
