// Fuzzes the record file reader and the one-pass writer on any existing
// file: its keys are those of its whole records, a file that is not whole
// records is refused and left alone, and two appends add exactly the new
// days behind the old bytes. The listing of `show`, in either form, is the
// whole-file reference's byte for byte, with the default limits and the
// least, and each value text reads back as the same bits.
//
// Input: two 4-byte keys (little-endian), then the file's bytes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "readback/record_file_view.h"
#include "records/day_record_files.h"
#include "records/day_records.h"
#include "records/record_texts.h"
#include "source/conversions.h"
#include "tests/support/fake_os.h"
#include "tests/support/reference_show.h"

namespace velmora {
namespace {

constexpr char16_t kFolder[] = u"C:\\orvane\\t0002\\signals\\signals_user_5\\";
constexpr char16_t kName[] = u"1_600000.dat";

uint32_t KeyAt(const uint8_t* data) {
  return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
         static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
}

void CheckRecordKeys(const std::string& content) {
  const std::vector<uint32_t> keys = RecordKeys(content);
  VELMORA_FUZZ_CHECK(keys.size() == content.size() / kDayRecordSize);
  for (size_t i = 0; i < keys.size(); ++i) {
    const DayRecord record =
        DecodeDayRecord(reinterpret_cast<const unsigned char*>(content.data()) + i * kDayRecordSize);
    VELMORA_FUZZ_CHECK(record.key == keys[i]);
    std::string bytes;
    AppendEncodedDayRecord(record, bytes);
    VELMORA_FUZZ_CHECK(bytes == content.substr(i * kDayRecordSize, kDayRecordSize));
  }
}

// The least limits: the file kept by nobody, a stretch per two late keys,
// no record number waiting, 16 bytes a read.
constexpr ShowLimits kLeastLimits{0, 2, 0, 16};

void CheckView(const std::u16string& path, const std::string& content) {
  // Reading texts back costs far more than the listing: the first records
  // of many inputs cover the values, small files the texts' paths.
  for (size_t i = 0; i < content.size() / kDayRecordSize && i < 16; ++i) {
    const auto* record = reinterpret_cast<const unsigned char*>(content.data()) + i * kDayRecordSize;
    const float value = DecodeDayRecord(record).value;
    if (!std::isfinite(value)) continue;  // "nan", "inf": no source line gives them
    const Result<float> back = ConvertValue(ShortestValueText(value), ConversionSettings{});
    VELMORA_FUZZ_CHECK(back.ok());
    std::string expected;
    std::string got;
    AppendEncodedDayRecord(DayRecord{0, value}, expected);
    AppendEncodedDayRecord(DayRecord{0, back.value}, got);
    VELMORA_FUZZ_CHECK(got == expected);
  }
  if (content.size() > 512) return;
  const testing::ReferenceShow reference = testing::ReferenceShowRecordFile(path, content);
  for (const ShowLimits& limits : {ShowLimits{}, kLeastLimits}) {
    const ShownRecordFile text = ShowRecordBytes(path, content, ShowForm::kText, limits);
    VELMORA_FUZZ_CHECK(text.listing == reference.listing);
    VELMORA_FUZZ_CHECK(text.notes.empty());
    const ShownRecordFile csv = ShowRecordBytes(path, content, ShowForm::kCsv, limits);
    VELMORA_FUZZ_CHECK(csv.listing == reference.csv);
    VELMORA_FUZZ_CHECK(csv.notes == reference.notes);
  }
}

void CheckAppends(uint32_t first, uint32_t second, const std::string& content) {
  const std::u16string path = std::u16string(kFolder) + kName;
  testing::FakeOs os;
  os.AddFile(path, content);
  const ConversionSettings settings;
  Error error;
  bool ok;
  {
    DayRecordFiles files(os, kFolder);
    const auto add = [&](uint32_t key, std::u16string_view value) {
      error = AddDayRecord(os, files, kName, Succeeded(key), ConvertValue(value, settings));
      return !error.failed();
    };
    ok = add(first, u"1.25") && add(second, u"2.5") && add(first, u"7");
    const bool finished = !files.Finish().failed();
    VELMORA_FUZZ_CHECK(finished);
  }
  const std::string after = os.FileBytes(path);
  if (content.size() % kDayRecordSize != 0) {
    VELMORA_FUZZ_CHECK(!ok);
    VELMORA_FUZZ_CHECK(error.message == BrokenRecordFileMessage(path, content.size()));
    VELMORA_FUZZ_CHECK(after == content);
    return;
  }
  VELMORA_FUZZ_CHECK(ok);
  const std::vector<uint32_t> keys = RecordKeys(content);
  std::string expected = content;
  if (std::find(keys.begin(), keys.end(), first) == keys.end()) {
    AppendEncodedDayRecord(DayRecord{first, 1.25f}, expected);
  }
  if (second != first && std::find(keys.begin(), keys.end(), second) == keys.end()) {
    AppendEncodedDayRecord(DayRecord{second, 2.5f}, expected);
  }
  VELMORA_FUZZ_CHECK(after == expected);
}

}  // namespace
}  // namespace velmora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const std::string content(reinterpret_cast<const char*>(data) + 8, size - 8);
  velmora::CheckRecordKeys(content);
  // The listing in either program's folder, or where only the keys tell.
  const std::u16string places[] = {std::u16string(velmora::kFolder) + velmora::kName,
                                   u"D:\\dzh\\userdata\\selfdata\\sig\\sh600000.dat",
                                   u"copy.dat"};
  velmora::CheckView(places[data[0] % 3], content);
  velmora::CheckAppends(velmora::KeyAt(data), velmora::KeyAt(data + 4), content);
  return 0;
}
