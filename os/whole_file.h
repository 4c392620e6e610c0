// Reading a file whole: the one loop every reader of a small file shares,
// from the location file to a record file read back, an undo's look at a
// file and a dry run's copy of a record file.
#pragma once

#include <string>

#include "os/os.h"
#include "os/result.h"

namespace velmora {

// Every byte from where `file` stands to its end, or the error of the read
// that failed.
Result<std::string> ReadToEnd(ReadableFile& file);
Result<std::string> ReadToEnd(RecordFile& file);

// Every byte of the file at `path`, opened with OpenForReading and closed
// again before the return. Fails with FileError(kOpen, path, …) when it
// cannot be opened and FileError(kRead, path, …) when a read fails.
Result<std::string> ReadWholeFile(Os& os, const std::u16string& path);

}  // namespace velmora
