#!/usr/bin/env bash
# The test command: installs what is missing, then builds both builds and runs
# every test, natively and under Wine.
#
# The Windows, sanitizer and fuzz builds need neither Wine nor a display, so
# they are made side by side while the native build and its tests run
# (VELMORA_BUILD_ONLY=1: each script stops after its build); the steps then
# find them made, and the window tests run on a quiet machine. The static
# analysis needs no build, and runs whole beside them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
mkdir -p build
builds=(windows sanitize fuzz tidy)
pids=()
for step in "${builds[@]}"; do
  VELMORA_BUILD_ONLY=1 bash "scripts/test-$step.sh" >"build/$step-build.log" 2>&1 &
  pids+=($!)
done
echo "==== native"
native_status=0
bash scripts/test-native.sh || native_status=$?
build_status=0
for i in "${!builds[@]}"; do
  if ! wait "${pids[$i]}"; then
    build_status=1
    echo "==== ${builds[$i]} failed (build/${builds[$i]}-build.log):"
    tail -n 40 "build/${builds[$i]}-build.log"
  fi
done
[ "$native_status" -eq 0 ] || exit "$native_status"
[ "$build_status" -eq 0 ] || exit 1
echo "==== tidy (beside the native step)"
cat build/tidy-build.log

for step in windows zip gui sanitize faults fuzz; do
  echo "==== $step"
  bash "scripts/test-$step.sh"
done
echo "==== all tests passed"
