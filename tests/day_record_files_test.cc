/*
 * Pins down what the day record code does with files that are whole, torn, missing or held by
 * another program, using FakeOs so that no real disk is involved. One test takes single looks with
 * InspectRecordFile. The other two follow a record on its way to disk: AddDayRecord judges the
 * file, the key and the value and passes the record to a DayRecordFiles, whose Finish can still
 * fail when it appends.
 */
#include "records/day_record_files.h"

#include <gtest/gtest.h>

#include <string>

#include "base/unicode.h"
#include "os/os_texts.h"
#include "records/record_texts.h"
#include "source/conversions.h"
#include "tests/support/fake_os.h"

namespace velmora {
namespace {

using testing::FakeOs;

constexpr char16_t kFolder[] = u"C:\\Orvane\\t0002\\signals\\signals_user_5\\";
const Error kHeld{kErrorSharingViolation, u"The file is in use"};

// Plain joining is enough because kFolder ends in a separator.
std::u16string PathOf(std::u16string_view name) { return kFolder + std::u16string(name); }

// What the imports and the check both learn from one look at a record file.
TEST(InspectRecordFileTest, TellsExistenceLengthAndRefusals) {
  // Two records fill 16 bytes, so one takes 8, and a length that is no multiple of 8 is broken: 13
  // bytes are one record and 5 bytes over. A file that the look itself creates is still reported
  // as not existing, with length 0.
  const struct {
    const char* what;
    const char* bytes;  // nullptr: no file
    MissingRecordFile missing;
    bool held;
    bool ok;
    bool exists;
    uint64_t length;
    bool broken;
    const char16_t* error;
    bool created;
  } cases[] = {
      {"missing, left", nullptr, MissingRecordFile::kLeave, false, true, false, 0, false, u"", false},
      {"missing, created", nullptr, MissingRecordFile::kCreate, false, true, false, 0, false, u"",
       true},
      {"two records", "0123456789abcdef", MissingRecordFile::kLeave, false, true, true, 16, false,
       u"", false},
      {"torn tail", "0123456789abc", MissingRecordFile::kCreate, false, true, true, 13, true, u"",
       false},
      {"held", "01234567", MissingRecordFile::kLeave, true, false, false, 0, false,
       u"Cannot open file \"C:\\Orvane\\t0002\\signals\\signals_user_5\\1_600000.dat\". The file "
       u"is in use",
       false},
      {"missing, cannot create", nullptr, MissingRecordFile::kCreate, true, false, false, 0, false,
       u"Cannot create file \"C:\\Orvane\\t0002\\signals\\signals_user_5\\1_600000.dat\". The "
       u"file is in use",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeOs os;
    const std::u16string path = PathOf(u"1_600000.dat");
    if (c.bytes != nullptr) os.AddFile(path, c.bytes);
    // The same refusal is set for a file that is there and for one that is missing; the look words
    // the first as a failed open and the second as a failed create.
    if (c.held) os.FailOpen(path, kHeld);
    const Result<RecordFileLook> look = InspectRecordFile(os, path, c.missing);
    ASSERT_EQ(look.ok(), c.ok) << Utf16ToUtf8(look.error.message);
    if (!c.ok) {
      EXPECT_EQ(look.error.message, PathForDisplay(c.error));  // the path as shown here
      EXPECT_EQ(look.error.code, kErrorSharingViolation);  // the OS code is kept
      continue;
    }
    EXPECT_EQ(look.value.exists, c.exists);
    EXPECT_EQ(look.value.length, c.length);
    EXPECT_EQ(look.value.broken(), c.broken);
    EXPECT_EQ(os.HasFile(path), c.bytes != nullptr || c.created);
  }
}

TEST(AddDayRecordTest, TheRecordFileFailsBeforeTheKeyAndTheKeyBeforeTheValue) {
  // Failed conversions are passed on as they are, and AddDayRecord decides which error is
  // reported.
  const Result<uint32_t> bad_key = ConvertIntegerKey(u"2017x807");
  const Result<float> bad_value = ConvertValue(u"1,25", ConversionSettings{});
  const Result<uint32_t> key = ConvertIntegerKey(u"20170807");
  const Result<float> value = ConvertValue(u"1.25", ConversionSettings{});
  ASSERT_TRUE(!bad_key.ok() && !bad_value.ok() && key.ok() && value.ok());

  FakeOs os;
  os.AddFile(PathOf(u"0_000001.dat"), "0123456789abc");
  DayRecordFiles files(os, kFolder);
  // File, key and value are all bad in this call, so its message shows which is judged first. The
  // calls after it mend one of them at a time.
  EXPECT_EQ(AddDayRecord(os, files, u"0_000001.dat", bad_key, bad_value).message,
            BrokenRecordFileMessage(PathOf(u"0_000001.dat"), 13));
  EXPECT_EQ(AddDayRecord(os, files, u"1_600000.dat", bad_key, bad_value).message,
            bad_key.error.message);
  EXPECT_EQ(AddDayRecord(os, files, u"1_600000.dat", key, bad_value).message,
            bad_value.error.message);
  EXPECT_FALSE(AddDayRecord(os, files, u"1_600000.dat", key, value).failed());
  EXPECT_FALSE(files.Finish().failed());
  // Two refused calls and one accepted call named this file, so a length of one record shows that
  // the refused ones left nothing in it.
  EXPECT_EQ(os.FileBytes(PathOf(u"1_600000.dat")).size(), kDayRecordSize);
  EXPECT_EQ(os.FileBytes(PathOf(u"0_000001.dat")), "0123456789abc");
}

TEST(DayRecordFilesTest, FinishNamesTheFileItCouldNotAppendTo) {
  FakeOs os;
  os.SetRecordFilesHeldAtOnce(0);  // closed after its look, opened again to append
  const Result<uint32_t> key = ConvertIntegerKey(u"20170807");
  const Result<float> value = ConvertValue(u"1.25", ConversionSettings{});
  DayRecordFiles files(os, kFolder);
  // The add succeeds because the append is left to Finish, so the refusal set next still comes in
  // time.
  ASSERT_FALSE(AddDayRecord(os, files, u"1_600000.dat", key, value).failed());
  os.FailOpen(PathOf(u"1_600000.dat"), kHeld);  // another program took it meanwhile

  std::u16string failed_path;
  const Error error = files.Finish(&failed_path);
  EXPECT_EQ(error.code, kErrorSharingViolation);
  EXPECT_EQ(error.message, FileError(FileVerb::kOpen, PathOf(u"1_600000.dat"), kHeld).message);
  EXPECT_EQ(failed_path, PathOf(u"1_600000.dat"));
  EXPECT_EQ(os.FileBytes(PathOf(u"1_600000.dat")), "");
}

}  // namespace
}  // namespace velmora
