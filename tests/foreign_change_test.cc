// Another program that takes no lock (possible on POSIX) appends to a
// record file or cuts it shorter in the instant between the engine's look
// at the file and its append, through the fault-injecting layer. Its bytes
// are never cut or overwritten, no gap of zero bytes appears, and the
// install fails with the "changed by another program" message instead of
// reporting a short write or success.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "install/import_commands.h"
#include "records/record_texts.h"
#include "tests/support/faulty_os.h"
#include "tests/support/install_fixture.h"

namespace velmora {
namespace {

using testing::Fault;
using testing::FaultEffect;
using testing::FaultyOs;
using testing::FileScope;
using testing::OsCall;
using testing::Records;
using testing::Utf8;

class ForeignChange : public testing::InstallFixture {};

TEST_F(ForeignChange, TheOtherProgramsBytesStayAndTheInstallSaysSo) {
  const std::string old_records = Records({{20170801, 1.0f}, {20170802, 2.0f}});
  const std::string foreign(testing::kForeignRecord, sizeof(testing::kForeignRecord));
  const struct {
    const char* name;
    FaultEffect effect;
    bool dzh;
    std::string expected;  // the record file afterwards
  } cases[] = {
      {"append, Orvane", FaultEffect::kForeignAppendFirst, false, old_records + foreign},
      {"cut, Orvane", FaultEffect::kForeignTruncateFirst, false, old_records.substr(0, 8)},
      {"append, DZH", FaultEffect::kForeignAppendFirst, true, old_records + foreign},
      {"cut, DZH", FaultEffect::kForeignTruncateFirst, true, old_records.substr(0, 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.Remove("src");
    folder_.Remove("orvane");
    folder_.Remove("dzh");
    const std::string record_file =
        c.dzh ? std::string(testing::kSelfData) + "sig/sh600000.dat"
              : std::string(testing::kUser5) + "1_600000.dat";
    if (c.dzh) {
      Source("sig.txt", {"sh600000\t2017-08-07\t1.25", "sh600000\t2017-08-08\t1.5"});
    } else {
      Source("5abc.txt", {"1 600000 20170807 1.25", "1 600000 20170808 1.5"});
    }
    folder_.WriteFile(record_file, old_records);

    FaultyOs faulty(*os_);
    Fault fault;
    fault.call = OsCall::kWrite;
    fault.effect = c.effect;
    fault.files = FileScope::kRecordFiles;
    faulty.AddFault(fault);
    const CommandResult result = c.dzh ? RunDzhImport(folders_, conversions_, faulty)
                                       : RunOrvaneImport(folders_, conversions_, faulty);
    ASSERT_EQ(faulty.fired().size(), 1u);
    EXPECT_EQ(result.outcome, CommandOutcome::kFailed);
    EXPECT_EQ(Utf8(result.error.message), Utf8(ChangedRecordFileMessage(faulty.fired()[0].path)));
    EXPECT_EQ(folder_.ReadFile(record_file), c.expected);
    EXPECT_EQ(faulty.open_files(), 0);
  }
}

}  // namespace
}  // namespace velmora
