#!/usr/bin/env python3
"""The include check: the source tree's floors read bottom-up.

A folder may include its own files and those of folders on lower floors,
never one on a higher floor, and no two folders may include each other,
directly or through others. The engine's floors (base/ to check/) and os/,
outside its two implementations, include no platform header either: only
the C++ library's own headers, which have no ".h". The window side, app/,
has floors of its own above the engine's: its Win32 toolkit at the bottom,
which reaches nothing of the engine but base/, then the worker and its
jobs, the tool windows, the main window, and the program's entry on top.
Every file of app/ lies in one of those floors.

Run by scripts/test-native.sh. Prints every fault, naming the include, and
exits 1 when there is one. Usage: check_includes.py [root of the tree].
"""
import os
import re
import sys

# The floors, bottom-up. A folder of tests/ is a folder of its own.
FLOORS = {
    "base": 1,          # text, hashing, the calendar: nothing of stocks or the OS
    "os": 2,            # the OS contract and its two implementations
    "config": 3,        # the location file, the folder settings, the record folders' names
    "source": 4,        # source files, names, line layouts, conversions
    "tables": 5,        # a spreadsheet's table read as it is and turned into source lines
    "records": 6,       # day records and the record files an install writes
    "readback": 7,      # record files read back: show, the rows, a stock's lookup
    "journal": 8,       # the journal: its format, writer, reader and index
    "history": 9,       # the history, the newest install, what a series removal took
    "undo": 10,         # taking an install back
    "install": 11,      # the commands, the lock, the one install at a time
    "check": 12,        # the check and the explanations
    "app/win32": 13,    # the window side's Win32 toolkit: window base, boxes, resource ids
    "app/jobs": 14,     # the worker thread, its jobs, progress and the taskbar button
    "app/tool_windows": 15,  # the main window's own windows, the chart, the window undo
    "app/main_window": 16,   # TForm1: its ids, texts, rules, picture and claim
    "app": 17,          # main.cc, the program's entry
    "cli": 13,          # the console installer
    "bench": 13,        # the benchmark
    "fuzz": 13,         # the fuzz targets
    "tests/support": 13, # the shared fixtures, which the fuzz targets use too
    "tests": 18,        # the tests themselves
    "tests/cli": 18,
    "tests/gui": 18,
    "tests/faults": 18,
}
# Folders whose every subfolder is a floor of its own: a file in any other
# subfolder would slip past its floor.
FLOORED_SUBFOLDERS = {"app"}
# Folders that may include, of the floors below them, only these.
REACHES_ONLY = {"app/win32": {"base"}}
ENGINE = {"base", "os", "config", "source", "tables", "records", "readback", "journal", "history",
          "undo", "install", "check"}
# The only files of the engine that reach the platform's own headers.
PLATFORM_FILES = {"os/os_posix.cc", "os/os_win32.cc"}
# Compiler headers, no platform's: SHA-256's instructions.
COMPILER_HEADERS = {"cpuid.h", "immintrin.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(path):
    """The folder of a path relative to the root, or None outside the floors."""
    parts = path.split("/")
    if len(parts) >= 3 and "/".join(parts[:2]) in FLOORS:
        return "/".join(parts[:2])
    if len(parts) >= 3 and parts[0] in FLOORED_SUBFOLDERS:
        return None
    return parts[0] if len(parts) >= 2 and parts[0] in FLOORS else None


def sources(root):
    for top in sorted({folder.split("/")[0] for folder in FLOORS}):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith((".h", ".cc")):
                    yield os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = []
    # edges[a][b]: the first include by which folder a reaches folder b, on
    # its own floor or below; a loop of such includes stays on one floor
    edges = {}
    for path in sources(root):
        folder = folder_of(path)
        if folder is None:
            faults.append(f"{path}: in a folder that is no floor of the tree")
            continue
        with open(os.path.join(root, path), encoding="utf-8") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, included = match.groups()
                where = f"{path}:{number} includes {kind}{included}{'>' if kind == '<' else kind}"
                if kind == "<":
                    if (folder in ENGINE and path not in PLATFORM_FILES and
                            included.endswith(".h") and included not in COMPILER_HEADERS):
                        faults.append(f"{where}: a platform header, outside os/os_posix.cc "
                                      "and os/os_win32.cc")
                    continue
                target = folder_of(included)
                if target is None:
                    faults.append(f"{where}: a folder that is no floor of the tree")
                    continue
                if target == folder:
                    continue
                if FLOORS[target] > FLOORS[folder]:
                    faults.append(f"{where}: {folder}/ (floor {FLOORS[folder]}) includes "
                                  f"{target}/ (floor {FLOORS[target]}), a higher floor")
                    continue  # told once, here, rather than again in each loop it closes
                if folder in REACHES_ONLY and target not in REACHES_ONLY[folder]:
                    allowed = ", ".join(f"{name}/" for name in sorted(REACHES_ONLY[folder]))
                    faults.append(f"{where}: {folder}/ may include, of the floors below it, "
                                  f"only {allowed}")
                    continue
                edges.setdefault(folder, {}).setdefault(target, where)
    faults.extend(cycles(edges))
    for fault in faults:
        print(f"check_includes: {fault}")
    if faults:
        return 1
    print(f"check_includes: the floors read bottom-up, no two folders include each other")
    return 0


def cycles(edges):
    """One fault for each pair of folders that reach each other."""

    def path_between(start, goal):
        # A shortest chain of folders from start to goal, by breadth first.
        before = {start: None}
        queue = [start]
        while queue:
            here = queue.pop(0)
            for there in sorted(edges.get(here, {})):
                if there in before:
                    continue
                before[there] = here
                if there == goal:
                    chain = [goal]
                    while before[chain[-1]] is not None:
                        chain.append(before[chain[-1]])
                    return chain[::-1]
                queue.append(there)
        return None

    faults = []
    folders = sorted(edges)
    for i, a in enumerate(folders):
        for b in folders[i + 1:]:
            there = path_between(a, b)
            back = path_between(b, a) if there else None
            if there and back:
                chain = there + back[1:]
                steps = [edges[x][y] for x, y in zip(chain, chain[1:])]
                faults.append(f"{a}/ and {b}/ include each other ({' -> '.join(chain)}): " +
                              "; ".join(steps))
    return faults


if __name__ == "__main__":
    sys.exit(main())
