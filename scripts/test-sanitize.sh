#!/usr/bin/env bash
# Builds the native unit tests with AddressSanitizer and UndefinedBehavior-
# Sanitizer (float-cast-overflow and float-divide-by-zero included; any
# report stops the test) in build/sanitize, and runs them with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
cmake -S . -B build/sanitize -DVELMORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The test programs and what they run; the benchmark is not run here.
cmake --build build/sanitize -j"$(build_jobs)" --target velmora_tests velmora_cli_tests \
  velmora-install fuzz_location_file_replay fuzz_source_line_replay fuzz_record_file_replay
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir build/sanitize --output-on-failure -j"$(build_jobs)"
