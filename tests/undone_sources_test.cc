// The source files of a taken-back install that still wait in the data
// folder, and moving them aside: nothing lost, a clash gets a free name,
// the next install does not put the data back, and the history tells where
// they went.
#include "install/undone_sources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/unicode.h"
#include "history/install_history.h"
#include "install/install_run.h"
#include "undo/undo.h"
#include "tests/support/install_fixture.h"
#include "tests/support/tree_checks.h"

namespace velmora {
namespace {

using testing::Tree;
using testing::Utf8;

class UndoneSourcesTest : public testing::JournaledInstallFixture {
 protected:
  std::vector<std::string> Waiting(int number) {
    JournalEntry entry;
    for (const JournalEntry& e : ReadJournal(*os_, JournalFolderFor(LocationPath()))) {
      if (e.number == number) entry = e;
    }
    std::vector<std::string> names;
    for (const auto& name : SourcesStillWaiting(*os_, entry, folders_)) names.push_back(Utf8(name));
    return names;
  }
};

TEST_F(UndoneSourcesTest, MovesTheWaitingFilesOfAnUndoneInstallAsideAndTheyStayOut) {
  struct Case {
    const char* name;
    std::vector<InstallCommand> installs;  // the last one is taken back
    std::vector<std::string> waiting;
    std::vector<std::string> moved_to;  // below src/已撤销/, in the order of `waiting`
  };
  const Case cases[] = {
      // The undo removes the copy the one-click install wrote.
      {"one click", {InstallCommand::kAll}, {"3回补.txt"}, {"2027-01-02 3回补 (2).txt"}},
      // The DZH import took the copy an earlier Orvane install wrote: the
      // copy and the numbered file both bring the data back.
      {"the DZH import of a copy",
       {InstallCommand::kOrvane, InstallCommand::kDzh},
       {"DZH_3回补.txt", "3回补.txt"},
       {"2027-01-02 DZH_3回补.txt", "2027-01-02 3回补 (2).txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.Remove("src");
    folder_.Remove("orvane");
    folder_.Remove("dzh");
    folder_.Remove("安装记录");
    MakeInstallFolders();
    Source("3回补.txt", {"1 600000 20170807 1.25", "1 600000 20170808 1.5"});
    folder_.MakeFolder("src/已撤销");
    folder_.WriteFile("src/已撤销/2027-01-02 3回补.txt", "an earlier evening's file\r\n");
    for (const InstallCommand command : c.installs) Install(command);
    const UndoResult undone = RunUndo(*os_, LocationPath(), folders_, false);
    ASSERT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
    EXPECT_EQ(Waiting(undone.entry_number), c.waiting);

    const Tree before = Files();
    std::vector<std::u16string> names;
    for (const std::string& name : c.waiting) names.push_back(Utf8ToUtf16(name));
    const UndoneSourcesMove move = MoveUndoneSources(*os_, LocationPath(), folders_,
                                                     undone.entry_number, names, u"2027-01-02");
    ASSERT_FALSE(move.error.failed()) << Utf8(move.error.message);

    Tree expected = before;
    for (size_t i = 0; i < c.waiting.size(); ++i) {
      expected["src/已撤销/" + c.moved_to[i]] = before.at("src/" + c.waiting[i]);
      expected.erase("src/" + c.waiting[i]);
    }
    EXPECT_EQ(Files(), expected);
    EXPECT_TRUE(Waiting(undone.entry_number).empty());

    // The next one-click install puts nothing of it back.
    Install(InstallCommand::kAll);
    EXPECT_EQ(Files(), expected);

    // The history names where they went, at the install taken back, and
    // lists no item for the move.
    bool told = false;
    for (const HistoryItem& item : ReadInstallHistory(*os_, LocationPath())) {
      EXPECT_NE(item.entry.command, kMoveUndoneCommand);
      if (item.entry.number != undone.entry_number) continue;
      ASSERT_EQ(item.moved_sources.size(), c.waiting.size());
      const std::string details = Utf8(InstallDetailsText(*os_, item));
      const std::string line = Utf8(HistoryItemLine(item));
      for (const std::string& to : c.moved_to) {
        EXPECT_NE(details.find(to), std::string::npos) << details;
        EXPECT_NE(line.find(to), std::string::npos) << line;
      }
      EXPECT_NE(details.find("撤销后移出数据文件夹的源文件："), std::string::npos) << details;
      told = true;
    }
    EXPECT_TRUE(told);
  }
}

}  // namespace
}  // namespace velmora
