// The benchmark's baseline: the per-line rule of the record files, done
// literally. For every accepted source line the record file is opened
// read-write (or created), read whole, turned into its uppercase hex dump,
// searched for the key's 8-character text, appended to when the text is
// absent, and closed. This is what the engine's single pass replaces; it
// lives here only to be timed against it. Like the rule, it also takes a key
// text found inside a value or across two records for a day already present.
//
// Key and value texts are converted in the plain forms the generated
// sources use (decimal dates, decimal values with "."), not in every form
// the engine accepts.
#pragma once

#include <cstdint>
#include <string>

#include "bench/bench_data.h"

namespace velmora::bench {

// The Orvane import of the source file `name` (which begins with a digit):
// writes its "DZH_" text copy into the source folder and appends each line's
// record. Returns the number of accepted lines.
uint64_t LineByLineOrvaneImport(const InstallFolders& folders, const std::string& name);

// The DZH import of the source file `name` (a "DZH_" text copy) into its
// series folder. Returns the number of accepted lines.
uint64_t LineByLineDzhImport(const InstallFolders& folders, const std::string& name);

}  // namespace velmora::bench
