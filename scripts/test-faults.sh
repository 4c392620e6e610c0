#!/usr/bin/env bash
# Real faults on real disks, natively and for velmora-install.exe under Wine
# (full disk, size limit, no inodes, immutable file and folder, read-only
# bind mount, a held file, a torn file, kill -9 mid-backfill), then the load
# test. Needs root: it mounts small file systems in the normal namespace,
# where the wineserver sees them. The Wine cases use the Windows build and
# prefix that scripts/test-windows.sh prepares (build/windows); without them
# they are skipped, with a note. VELMORA_NATIVE_BUILD and VELMORA_WINDOWS_BUILD
# name other build folders.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
root="$PWD"

if [ "$(id -u)" != 0 ]; then
  echo "test-faults.sh: needs root (mount, chattr, loop devices)" >&2
  exit 1
fi

work="$(mktemp -d /tmp/velmora-faults.XXXXXX)"
native="${VELMORA_NATIVE_BUILD:-$root/build/native}"
windows="${VELMORA_WINDOWS_BUILD:-$root/build/windows}"
wine_up=""
# Each test undoes its own faults; this is for a run that was killed.
cleanup() {
  set +e
  # First the wineserver, which finds its socket below TMPDIR (= $work).
  if [ -n "$wine_up" ]; then stop_wineserver; fi
  findmnt -rn -o TARGET | grep -F "$work/" | sort -r | while read -r target; do
    umount -l "$target" 2>/dev/null || true
  done
  chattr -R -i "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR=ON -DVELMORA_BUILD_TESTS=ON >/dev/null
cmake --build "$native" -j"$(build_jobs)" \
  --target velmora-install velmora_disk_fault_tests velmora_load_tests >/dev/null

# Wine keeps its server's socket below TMPDIR: the server started here and
# every Wine process of the tests must see the same one.
export VELMORA_FAULTS_ROOT="$work" TMPDIR="$work"

if [ -f "$windows/CMakeCache.txt" ] && [ -d "$windows/wineprefix" ]; then
  cmake --build "$windows" -j"$(build_jobs)" --target velmora-install velmora_hold_file >/dev/null
  export VELMORA_WINDOWS_BUILD="$windows" WINEPREFIX="$windows/wineprefix" WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # One server for every Wine process of the run; stopped by the trap.
  wineserver -p 2>/dev/null || true  # one may run already
  wine_up=1
else
  echo "note: no prepared Windows build in build/windows (scripts/test-windows.sh makes it);" \
       "the Wine cases are skipped"
fi

"$native/tests/faults/velmora_disk_fault_tests"
"$native/tests/faults/velmora_load_tests"
