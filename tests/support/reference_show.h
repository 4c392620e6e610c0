// The listing `velmora-install show` printed while it decoded the whole
// record file into a vector of records and built each text from that
// vector: slow, obvious, and kept only for tests to compare the listing
// read in passes (readback/record_file_view.h) with, byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace velmora::testing {

// What show wrote: the text form; the CSV form's rows; and the CSV form's
// notes, the key kind line and the summary.
struct ReferenceShow {
  std::u16string listing;
  std::u16string csv;
  std::u16string notes;
};

// The texts for a record file at `path` that holds `bytes`.
ReferenceShow ReferenceShowRecordFile(std::u16string path, std::string_view bytes);

}  // namespace velmora::testing
