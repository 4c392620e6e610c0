// The append of a record file's new records, told apart from what another
// program does to the file meanwhile.
//
// The engine looks at a record file (its length, its keys) and then appends
// the records of the days it lacks. Windows' share mode keeps other
// programs out between the two; on POSIX a program that takes no lock can
// still append to the file or cut it shorter. The append itself goes to the
// end of that moment (O_APPEND), never over another program's bytes and
// never past a gap; where the bytes landed (RecordFile::LastAppendEnd) then
// tells a foreign change from a short write:
// - the file is not as long as when it was looked at, just before the
//   write: nothing is written ("changed by another program");
// - the bytes did not land at the length looked at: another program changed
//   the file in the instant between. The new records, whole and still last,
//   are taken out again, so the other program's bytes stay exactly as it
//   left them; the install fails with the same message;
// - they landed there but the file did not grow by all of them: a short
//   write (a full disk), cut back to the length looked at.
#pragma once

#include <cstdint>
#include <string>

#include "os/os.h"

namespace velmora {

// Appends `records` (whole 8-byte records) to `file` at `path`, which was
// `looked_size` bytes long when its keys were read. On failure the file
// holds what it held before this call plus what other programs did to it,
// and the error is the system's own message with the code of its cause: a
// short write is kErrorDiskFull, a failed write, size or cut keeps its OS
// code; only a file changed by another program is refused with code 0.
Error AppendNewRecords(RecordFile& file, const std::u16string& path, uint64_t looked_size,
                       const std::string& records);

}  // namespace velmora
