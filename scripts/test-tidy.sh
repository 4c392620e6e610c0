#!/usr/bin/env bash
# The static analysis: clang-tidy 14 with the checks of .clang-tidy, every
# finding an error. Natively over the engine and the console installer
# (build/tidy), and with clang aimed at mingw-w64's headers over what only
# the Windows build compiles: the window (app/), the Win32 OS layer and the
# Win32 console (build/tidy-windows). Each build folder is only configured,
# for its compile_commands.json; the files are checked side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

jobs="$(build_jobs)"
CC=clang-14 CXX=clang++-14 cmake -S . -B build/tidy -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake -S . -B build/tidy-windows -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DVELMORA_BUILD_TESTS=OFF >/dev/null

# The mingw-w64 compiler's C++ and C headers, for clang to read in its place
# (clang keeps its own intrinsics).
mingw_headers=()
while read -r folder; do
  case "$folder" in
    */c++* | */x86_64-w64-mingw32/include) mingw_headers+=("-extra-arg=-isystem$folder") ;;
  esac
done < <(x86_64-w64-mingw32-g++-posix -xc++ -E -v /dev/null 2>&1 >/dev/null |
           sed -n '/^#include <...> search starts here:/,/^End of search list./p' | sed 's/^ *//')

engine='/(base|os|config|source|tables|records|readback|journal|history|undo|install|check|cli)/[^/]*\.cc$'
windows_only='/(app/[^/]*|os/os_win32|cli/console_win32)\.cc$'
status=0
# Only the findings: run-clang-tidy also prints each file's command line,
# in colour, and counts warnings on stderr.
findings() {
  sed -e 's/\x1b\[[0-9;]*m//g' -e '/^clang-tidy-14 /d'
}
run-clang-tidy-14 -p build/tidy -j "$jobs" -quiet "$engine" 2>/dev/null | findings || status=1
run-clang-tidy-14 -p build/tidy-windows -j "$jobs" -quiet -extra-arg=--target=x86_64-w64-mingw32 \
  "${mingw_headers[@]}" "$windows_only" 2>/dev/null | findings || status=1
if [ "$status" -eq 0 ]; then
  echo "clang-tidy: no finding"
fi
exit "$status"
