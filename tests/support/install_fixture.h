// The folders of one install on a real disk: an empty source folder and the
// empty Orvane and DZH install folders in a fresh test folder, the settings
// pointing at them, and the real OS layer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/location_file.h"
#include "install/install_run.h"
#include "os/os.h"
#include "source/conversions.h"
#include "tests/support/test_data.h"
#include "tests/support/test_folder.h"
#include "tests/support/tree_checks.h"

namespace velmora::testing {

// Below the test folder, with "/" between parts.
inline constexpr char kUser5[] = "orvane/t0002/signals/signals_user_5/";
inline constexpr char kSelfData[] = "dzh/userdata/selfdata/";

class InstallFixture : public ::testing::Test {
 protected:
  InstallFixture() : os_(MakeSystemOs()) {
    MakeInstallFolders();
    folders_.OrvaneDir = folder_.Path("orvane");
    folders_.DzhDir = folder_.Path("dzh");
    folders_.SourceDir = folder_.Path("src") + u"\\";
  }

  // The source folder and the two programs' install folders, which an
  // install requires to exist.
  void MakeInstallFolders() {
    folder_.MakeFolder("src");
    folder_.MakeFolder("orvane/t0002");
    folder_.MakeFolder("dzh/userdata");
  }

  void Source(const std::string& name, const std::vector<std::string>& lines) {
    folder_.WriteFile("src/" + name, Lines(lines));
  }

  TestFolder folder_;
  std::unique_ptr<Os> os_;
  FolderSettings folders_;
  ConversionSettings conversions_;
};

// The same folders with a location file beside them, whose journal folder
// "安装记录" the installs write into.
class JournaledInstallFixture : public InstallFixture {
 protected:
  std::u16string LocationPath() const { return folder_.Path("股软位置.ini"); }

  std::vector<CommandResult> Install(InstallCommand command, Os& os,
                                     DayConflict conflict = DayConflict::kKeepFirst) {
    InstallRequest request;
    request.command = command;
    request.conflict = conflict;
    request.folders = folders_;
    request.conversions = conversions_;
    request.location_path = LocationPath();
    std::vector<CommandResult> results;
    RunJournaledInstall(request, os, [&](const CommandResult& result) { results.push_back(result); });
    return results;
  }
  std::vector<CommandResult> Install(InstallCommand command,
                                     DayConflict conflict = DayConflict::kKeepFirst) {
    return Install(command, *os_, conflict);
  }

  // The tree without the journal, which only grows.
  Tree Files() const {
    Tree tree = folder_.Snapshot();
    for (auto it = tree.begin(); it != tree.end();) {
      it = StartsWith(it->first, kJournalFolder) ? tree.erase(it) : std::next(it);
    }
    return tree;
  }

  static constexpr char kJournalFolder[] = "安装记录/";
};

}  // namespace velmora::testing
