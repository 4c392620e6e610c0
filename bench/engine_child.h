// Runs an engine command in a fresh process: the benchmark program started
// again with kEngineChildFlag. The generator's data then does not count in
// the engine's peak memory, and the engine's time is taken inside the child
// around the command alone, without the process start.
#pragma once

#include "bench/bench_data.h"
#include "bench/installers.h"

namespace velmora::bench {

inline constexpr char kEngineChildFlag[] = "--engine-child";

// Runs `command` on `folders` in a child and waits for it. Throws BenchError
// when the child cannot run or a command does not end installed.
InstallRun RunEngineInChild(EngineCommand command, const InstallFolders& folders);

// The child's side, called by main when argv[1] is kEngineChildFlag. Prints
// one result line for RunEngineInChild and returns the exit code.
int EngineChildMain(int argc, char** argv);

}  // namespace velmora::bench
