#!/usr/bin/env bash
# Builds the install benchmark natively in Release (build/bench) and runs it.
# Arguments go to the benchmark: --small for a tenth of the workload, --keep
# to leave its work folder in place. Not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVELMORA_SANITIZE=OFF >/dev/null
cmake --build build/bench -j"$(nproc)" --target velmora_bench
build/bench/bench/velmora_bench "$@"
