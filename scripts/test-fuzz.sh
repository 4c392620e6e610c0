#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 in build/fuzz and fuzzes each
# for a short time box, all at once. Fails on any crash, sanitizer report or
# failed check; the input that did it is kept in build/fuzz/crashes/ and
# belongs, once the fault is mended, in fuzz/corpus/<target>/.
# VELMORA_FUZZ_SECONDS sets the time box per target (default 40: a smoke run
# in the test command, which must stay short; fuzz longer by hand).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

seconds="${VELMORA_FUZZ_SECONDS:-40}"
targets=(location_file source_line record_file table)
build=build/fuzz

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DVELMORA_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR=ON >/dev/null
cmake --build "$build" -j"$(build_jobs)" $(printf -- '--target fuzz_%s ' "${targets[@]}") >/dev/null
[ -z "${VELMORA_BUILD_ONLY:-}" ] || exit 0  # only the build (scripts/test-all.sh makes it ahead)

pids=()
for target in "${targets[@]}"; do
  # New inputs go to a scratch corpus; the committed one is only read.
  mkdir -p "$build/corpus/$target" "$build/crashes"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" \
    "$build/corpus/$target" "fuzz/corpus/$target" >"$build/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -m1 'number_of_executed_units' "$build/$target.log" | awk '{print $2}')
    echo "fuzz $target: ${runs:-?} inputs in ${seconds}s, no finding"
  else
    failed=1
    echo "fuzz $target: FINDING (log: $build/$target.log)"
    grep -E 'ERROR|check failed|SUMMARY|Test unit written' "$build/$target.log" | head -5 || true
  fi
done
exit "$failed"
