// velmora-install undo in this process, on a layer that refuses a file:
// the console gives the failure's fixed message and, after it, what
// stopped the undo and what to do.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "cli/console.h"
#include "cli/installer.h"
#include "tests/support/faulty_os.h"
#include "tests/support/install_fixture.h"

namespace velmora {
namespace {

using testing::Utf8;

// The two streams, kept as text.
class KeptConsole : public cli::Console {
 public:
  void Write(cli::Stream stream, std::u16string_view text) override {
    (stream == cli::Stream::kOut ? out : err) += Utf8(std::u16string(text));
  }
  bool IsTerminal(cli::Stream) override { return false; }
  std::u16string_view FileLineEnd() override { return u"\n"; }
  std::string out;
  std::string err;
};

class UndoConsoleTest : public testing::JournaledInstallFixture {
 protected:
  // Lines 4, 6 and 8 name the folders.
  void WriteLocationFile() {
    folder_.WriteFile("股软位置.ini", "Velmora\n\nOrvane\n" + Utf8(folders_.OrvaneDir) + "\nDZH\n" +
                                         Utf8(folders_.DzhDir) + "\nsource\n" +
                                         Utf8(folders_.SourceDir) + "\n");
  }
};

TEST_F(UndoConsoleTest, AFailedUndoIsExplainedAfterItsMessage) {
  WriteLocationFile();
  // A record file there before, which the undo cuts back.
  folder_.MakeFolder(testing::kUser5);
  folder_.WriteFile(std::string(testing::kUser5) + "1_600000.dat",
                    testing::Records({{20161230u, 9.0f}}));
  Source("5abc.txt", {"1 600000 20170807 1.25"});
  const testing::Tree before = Files();
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);

  testing::FaultyOs faulty(*os_);
  testing::Fault denied;
  denied.call = testing::OsCall::kTruncate;
  denied.error = Error{kErrorAccessDenied, u"Access is denied"};
  denied.files = testing::FileScope::kRecordFiles;
  faulty.AddFault(denied);
  KeptConsole console;
  EXPECT_EQ(cli::RunInstaller({u"undo", u"--location", LocationPath()}, faulty, console),
            cli::kExitFailed);
  // The fixed message, then the explanation on a line of its own.
  const size_t message = console.err.find("只撤销了第 1 次安装");
  const size_t cause = console.err.find("\n其余文件已撤销，上面列出的文件保持原样。可能的原因：没有改动文件");
  ASSERT_NE(message, std::string::npos) << console.err;
  ASSERT_NE(cause, std::string::npos) << console.err;
  EXPECT_LT(message, cause);
  EXPECT_NE(console.err.find("1_600000.dat", cause), std::string::npos) << console.err;
  EXPECT_NE(console.err.find("再运行一次 velmora-install undo 1", cause), std::string::npos)
      << console.err;

  // Without the fault the next run completes it.
  KeptConsole again;
  EXPECT_EQ(cli::RunInstaller({u"undo", u"--location", LocationPath()}, *os_, again),
            cli::kExitDone)
      << again.err;
  EXPECT_EQ(Files(), before);
}

}  // namespace
}  // namespace velmora
