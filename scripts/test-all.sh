#!/usr/bin/env bash
# The test command: installs what is missing, then builds both builds and runs
# every test, natively and under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
for step in native windows zip gui sanitize faults fuzz; do
  echo "==== $step"
  bash "scripts/test-$step.sh"
done
echo "==== all tests passed"
