// velmora-install run as a real program (natively, or the .exe under Wine)
// on prepared folders: the same record files as the engine's commands, the
// exit codes and messages, check's FILE:LINE: lines, that check leaves the
// whole tree as it was, and usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "check/check_report.h"
#include "check/check_texts.h"
#include "check/check_warnings.h"
#include "check/folder_findings.h"
#include "check/source_check.h"
#include "cli/run_log.h"
#include "config/config_texts.h"
#include "config/location_file.h"
#include "install/import_commands.h"
#include "install/install_lock.h"
#include "install/install_texts.h"
#include "journal/journal_writer.h"
#include "os/os.h"
#include "records/day_records.h"
#include "records/summary_texts.h"
#include "source/line_layouts.h"
#include "source/source_texts.h"
#include "tests/cli/run_program.h"
#include "tests/support/reference_show.h"
#include "tests/support/test_data.h"
#include "tests/support/test_folder.h"

namespace velmora {
namespace {

using testing::Lines;
using testing::ProgramRun;
using testing::Records;
using testing::TestFolder;
using testing::Utf8;

// The program's text with Windows' CR LF turned back into LF.
std::string Unix(std::string text) {
  // A CR is dropped only when an LF follows it. A lone CR stays in the text, so a stray one still
  // makes an exact comparison fail.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// Cuts at each LF and does not keep it. A line end at the end of the text adds no empty element,
// while an empty line inside does: "a\n\nb\n" gives "a", "" and "b". Empty text gives an empty
// vector, so back() or an index needs a size check first.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A line "yyyy-mm-dd hh:mm:ss rest" (no line break in the rest) split into
// its time and its rest; nothing when it is not one.
struct TimeLine {
  std::string time;
  std::string rest;
};
std::optional<TimeLine> SplitTimeLine(const std::string& line) {
  constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd ";
  if (line.size() < kShape.size()) return std::nullopt;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (kShape[i] == 'd' ? !digit : line[i] != kShape[i]) return std::nullopt;
  }
  std::string rest = line.substr(kShape.size());
  if (rest.find_first_of("\r\n") != std::string::npos) return std::nullopt;
  return TimeLine{line.substr(0, kShape.size() - 1), std::move(rest)};
}

// Both paths are relative to Tree::data. Records from a source file whose name begins with 5, such
// as 5abc.txt or 5xyz.txt, are expected in signals_user_5.
constexpr char kUser5[] = "orvane/t0002/signals/signals_user_5/";
constexpr char kSelfData[] = "dzh/userdata/selfdata/";

// A user's folders: the source folder and the two programs' folders in
// `data`, the location file apart in `config`, so that comparing `data`
// compares what an install wrote.
struct Tree {
  Tree() {
    data.MakeFolder("src");
    // The programs' own install folders, as the install requires them.
    data.MakeFolder("orvane/t0002");
    data.MakeFolder("dzh/userdata");
    settings.OrvaneDir = data.Path("orvane");
    settings.DzhDir = data.Path("dzh");
    // The last character of Root() serves as the separator. SourceDir has to end in one because
    // the imports append file names straight to it, as in SourceDir + "DZH_" + name.
    settings.SourceDir = data.Path("src") + data.Root().back();
    WriteLocation(settings);
  }

  void WriteLocation(const FolderSettings& folders, int lines = 8) {
    std::vector<std::string> text = {"股软位置", "", "Orvane 安装文件夹：", Utf8(folders.OrvaneDir),
                                     "大智慧安装文件夹：", Utf8(folders.DzhDir), "源文件夹：",
                                     Utf8(folders.SourceDir)};
    text.resize(static_cast<size_t>(lines));
    config.WriteFile("location.ini", "\xEF\xBB\xBF" + Lines(text));
  }
  std::u16string Location() const { return config.Path("location.ini"); }
  void Source(const std::string& name, const std::vector<std::string>& lines) const {
    data.WriteFile("src/" + name, Lines(lines));
  }

  TestFolder data;
  TestFolder config;
  // The folders as the constructor made them. A test that wants a wrong or empty setting changes a
  // copy and passes that to WriteLocation, so expected paths can still be built from this one.
  FolderSettings settings;
};

class InstallerTest : public ::testing::Test {
 protected:
  // The engine calls made inside the test need the same conversion settings as the program run on
  // this machine: the system's decimal separator and the current local year. tm_year counts from
  // 1900, so 124 becomes 2024.
  InstallerTest() : os_(MakeSystemOs()) {
    conversions_.decimal_separator = os_->DecimalSeparator();
    const std::time_t now = std::time(nullptr);
    conversions_.current_year = std::localtime(&now)->tm_year + 1900;
  }

  // Both output streams come back with LF line ends, so expected texts are written with "\n" on
  // either platform. A test that calls testing::RunProgram itself has to apply Unix() where line
  // ends matter.
  ProgramRun Run(const std::vector<std::u16string>& args) {
    ProgramRun run = testing::RunProgram(testing::InstallerProgram(), args, scratch_.Root());
    run.out = Unix(run.out);
    run.err = Unix(run.err);
    return run;
  }
  // For a command without further options. A test that adds --verbose, --dry-run or --csv spells
  // out the whole argument list through the other overload.
  ProgramRun Run(const char16_t* command, const Tree& tree) {
    return Run({command, u"--location", tree.Location()});
  }

  std::unique_ptr<Os> os_;
  ConversionSettings conversions_;
  TestFolder scratch_;
};

// What a run prints after its first line, the time and the command.
std::string AfterRunLine(const std::string& out) {
  // The first line holds the clock time and cannot be compared with a fixed text. Output without a
  // line end counts as that first line alone and gives an empty string.
  const size_t end = out.find('\n');
  return end == std::string::npos ? std::string() : out.substr(end + 1);
}

// One of each: both layouts, a day given twice, a record already present,
// a stale text copy, a line the gate skips, two user folders.
void LayOutSources(const Tree& tree) {
  // The first value given for a day wins: 600000 gets 1.25 for 20170807, and the later 9 is passed
  // over. 2.5E1 is 25 in exponent form. "short" has 5 characters, below the 8 the gate asks for.
  tree.Source("5abc.txt", {"1 600000 20170807 1.25", "0 000001 20170807 -3",
                           "1 600000 20170807 9", "short", "1 600000 20170808 2.5E1"});
  tree.Source("12b.txt", {"1 600000 20170807 7"});
  tree.Source("sig.txt", {"sh600000\t2017-08-07\t1.25", "sz000001\t2017-08-09\t"});
  tree.Source("DZH_5abc.txt", {"sh600000\t2017-01-01\t99"});
  // This day is also in 5abc.txt with 25, so the Orvane import must leave 4 in place. The DZH
  // import has no such file yet and does install 25.
  tree.data.WriteFile(std::string(kUser5) + "1_600000.dat", Records({{20170808, 4.0f}}));
}

TEST_F(InstallerTest, InstallsTheSameFilesAsTheEngine) {
  // `engine` is the in-process call that must leave the same files as `command`. `outcomes` are
  // the result lines expected on stdout, in this order.
  struct Case {
    const char16_t* command;
    std::function<void(const FolderSettings&, const ConversionSettings&, Os&)> engine;
    const char* landmark;  // a file whose bytes the command must produce
    std::string landmark_bytes;
    std::vector<std::string> outcomes;
  };
  const std::string installed = Utf8(kInstalledText);
  // The Orvane landmark keeps the old 20170808 record first and gets 20170807 appended behind it,
  // without sorting. The DZH keys are seconds since 1970-01-01: 2017-08-07 is day 17385, and 17385
  // * 86400 = 1502064000; the next day is 86400 more. The stale line of DZH_5abc.txt, 2017-01-01
  // with 99, is absent from the last landmark because the copy is rewritten from 5abc.txt before
  // the DZH import reads it.
  const Case cases[] = {
      {u"orvane",
       [](auto& f, auto& c, Os& os) { RunOrvaneImport(f, c, os); },
       "orvane/t0002/signals/signals_user_5/1_600000.dat",
       Records({{20170808, 4.0f}, {20170807, 1.25f}}),
       {"Orvane: " + installed}},
      {u"dzh",
       [](auto& f, auto& c, Os& os) { RunDzhImport(f, c, os); },
       "dzh/userdata/selfdata/sig/sh600000.dat",
       Records({{1502064000u, 1.25f}}),
       {"大智慧: " + installed}},
      {u"all",
       [](auto& f, auto& c, Os& os) { RunOneClickInstall(f, c, os, [](auto&) {}); },
       "dzh/userdata/selfdata/DZH_5abc/sh600000.dat",
       Records({{1502064000u, 1.25f}, {1502150400u, 25.0f}}),
       {"Orvane: " + installed, "大智慧: " + installed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.command));
    // Two trees with the same sources: the program installs into one, the engine called in this
    // process into the other. Their roots differ, so the comparison at the end depends on
    // snapshots that do not contain the root path.
    Tree by_program;
    Tree by_engine;
    LayOutSources(by_program);
    LayOutSources(by_engine);
    const auto before = by_program.data.Snapshot();

    // --verbose is needed for the search below: without it the program prints only how many files
    // are waiting, not their names.
    const ProgramRun run = Run({c.command, u"--location", by_program.Location(), u"--verbose"});
    c.engine(by_engine.settings, conversions_, *os_);

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");  // no progress either: stderr is not a terminal
    const std::vector<std::string> out = SplitLines(run.out);
    for (const char* name : {"5abc.txt", "12b.txt", "sig.txt", "DZH_5abc.txt"}) {
      EXPECT_NE(std::find(out.begin(), out.end(), name), out.end()) << name;
    }
    // Each outcome line, in order, followed by its summary.
    auto at = out.begin();
    // `at` only moves forward, so outcomes printed in the wrong order are not found. After each
    // match it steps to the next line, which must be the summary of the same program: "Orvane:
    // ..." gives the label "Orvane", and the summary has to begin with that label and a full-width
    // colon.
    for (const std::string& outcome : c.outcomes) {
      at = std::find(at, out.end(), outcome);
      ASSERT_NE(at, out.end()) << outcome << "\n" << run.out;
      ASSERT_NE(++at, out.end());
      const std::string label = outcome.substr(0, outcome.find(':'));
      EXPECT_EQ(at->rfind(label + "：新增 ", 0), 0u) << *at;
    }

    EXPECT_EQ(by_program.data.ReadFile(c.landmark), c.landmark_bytes);
    const auto after = by_program.data.Snapshot();
    // Guards the comparison that follows: two trees in which nothing was installed would also be
    // equal.
    EXPECT_NE(after, before);
    EXPECT_EQ(after, by_engine.data.Snapshot());
  }
}

TEST_F(InstallerTest, ExitCodesAndMessages) {
  // `out_has` and `out_lacks` are parts of stdout. `err` is a function because its text may hold
  // the path of the location file, which exists only once the case has its Tree. A null `explains`
  // means that stderr must be exactly `err`, with no explanation behind it.
  struct Case {
    const char* name;
    std::function<void(Tree&)> prepare;
    const char16_t* command;
    int exit_code;
    std::vector<std::string> out_has;
    std::vector<std::string> out_lacks;
    std::function<std::string(const Tree&)> err;  // stderr up to its explanation
    const char* explains;                          // in the explanation that follows
  };
  const std::string installed = Utf8(kInstalledText);
  const auto no_err = [](const Tree&) { return std::string(); };
  const Case cases[] = {
      {"nothing to install", [](Tree&) {}, u"all", 0,
       {"Orvane: " + Utf8(kNoOrvaneFilesNotice), "大智慧: " + Utf8(kNoDzhFilesNotice)},
       {},
       no_err, nullptr},
      {"only other files for orvane", [](Tree& t) { t.Source("sig.txt", {"sh600000"}); },
       u"orvane", 0, {"Orvane: " + installed}, {}, no_err, nullptr},
      {"bad date stops the one-click install before dzh",
       [](Tree& t) {
         t.Source("5abc.txt", {"1 600000 20170807 1", "1 600000 2017x807 2"});
         t.Source("sig.txt", {"sh600000\t2017-08-07\t1"});
       },
       u"all", 1, {}, {installed, "大智慧:"},
       [](const Tree&) { return std::string("5abc.txt:2: '2017x807' is not a valid integer value\n"); },
       "出错的是源文件“5abc.txt”的第 2 行"},
      {"bad dzh date", [](Tree& t) { t.Source("sig.txt", {"x", "sh600000\t2017-02-30\t1"}); },
       u"dzh", 1, {}, {installed},
       [](const Tree&) { return std::string("sig.txt:2: '2017/02/30' is not a valid date\n"); },
       "要是真实存在的日期"},
      {"empty setting",
       [](Tree& t) {
         FolderSettings folders = t.settings;
         folders.DzhDir.clear();
         t.WriteLocation(folders);
       },
       u"dzh", 1, {}, {installed},
       [](const Tree& t) {
         return Utf8(EmptySettingMessage(FolderSetting::kDzhDir, t.Location())) + "\n";
       },
       "改正位置文件后再运行一次即可"},
      {"location file of 3 lines", [](Tree& t) { t.WriteLocation(t.settings, 3); }, u"all", 1, {},
       {installed},
       [](const Tree& t) { return Utf8(t.Location()) + ": List index out of bounds (3)\n"; },
       "只有 3 行，缺少第 4 行（Orvane 的安装文件夹）"},
      {"location file of 5 lines", [](Tree& t) { t.WriteLocation(t.settings, 5); }, u"all", 1, {},
       {installed},
       [](const Tree& t) { return Utf8(t.Location()) + ": List index out of bounds (5)\n"; },
       "只有 5 行，缺少第 6 行（大智慧的安装文件夹）"},
      {"location file of 7 lines", [](Tree& t) { t.WriteLocation(t.settings, 7); }, u"check", 1,
       {}, {"检查完毕"},
       [](const Tree& t) { return Utf8(t.Location()) + ": List index out of bounds (7)\n"; },
       "只有 7 行，缺少第 8 行（自定义数据文件夹）"},
      {"missing location file", [](Tree& t) { t.config.Remove("location.ini"); }, u"check", 1,
       {}, {"检查完毕"},
       [](const Tree& t) {
         // A missing file takes two lines before the explanation: the path with the error text,
         // then the caption.
         return Utf8(t.Location()) + ": " + Utf8(kLocationMissingText) + "\n" +
                Utf8(kLocationMissingCaption) + "\n";
       },
       "它不存在"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree tree;
    c.prepare(tree);
    const ProgramRun run = Run(c.command, tree);
    EXPECT_EQ(run.exit_code, c.exit_code);
    for (const auto& part : c.out_has) EXPECT_TRUE(Contains(run.out, part)) << run.out;
    for (const auto& part : c.out_lacks) EXPECT_FALSE(Contains(run.out, part)) << run.out;
    const std::string err = c.err(tree);
    // Only the beginning is compared here, because the explanation follows when the case has one.
    // The comparison is not fatal, so the code below must also cope with a shorter stderr.
    EXPECT_EQ(run.err.substr(0, err.size()), err);
    if (c.explains) {
      // One more line: the explanation, then nothing.
      const std::string explanation = run.err.substr(std::min(err.size(), run.err.size()));
      EXPECT_TRUE(Contains(explanation, c.explains)) << run.err;
      // Each explanation must tell the user what to do: correct something or create something.
      EXPECT_TRUE(Contains(explanation, "改正") || Contains(explanation, "建立")) << run.err;
      EXPECT_EQ(SplitLines(explanation).size(), 1u) << run.err;
      EXPECT_FALSE(Contains(explanation, "重新")) << "the console needs no restart: " << run.err;
    } else {
      // Without an explanation the prefix comparison above is not enough; anything printed after
      // `err` must fail too.
      EXPECT_EQ(run.err, err);
    }
  }
}

// A typo in a folder setting stops every command before anything is
// written, naming the line and the path; quoted and relative settings are
// read as a user means them.
TEST_F(InstallerTest, FolderSettingsAreCheckedBeforeAnythingIsWritten) {
  // The temporary Tree lives to the end of this statement, long enough to read the separator that
  // ends its root. Some lambdas in `cases` hold `sep` by reference, so it has to stay declared
  // ahead of them.
  const std::string sep(1, static_cast<char>(Tree().data.Root().back()));
  struct Case {
    const char* name;
    // The location file's lines 4, 6 and 8 for the tree.
    std::function<std::vector<std::string>(const Tree&)> settings;
    int exit_code;
    std::function<std::string(const Tree&)> err;  // stderr's first line; empty: none
  };
  // Makes the expected message for a folder that Tree does not create. The returned function
  // outlives this call, so it captures the setting and the path by value.
  const auto typo = [](FolderSetting setting, std::string path) {
    return [setting, path](const Tree& t) {
      return Utf8(MissingFolderMessage(setting, t.Location(), t.data.Path(path)));
    };
  };
  const Case cases[] = {
      {"Orvane folder with a typo",
       [](const Tree& t) {
         return std::vector<std::string>{Utf8(t.data.Path("orvan")), Utf8(t.settings.DzhDir),
                                         Utf8(t.settings.SourceDir)};
       },
       1, typo(FolderSetting::kOrvaneDir, "orvan")},
      {"DZH folder with a typo",
       [](const Tree& t) {
         return std::vector<std::string>{Utf8(t.settings.OrvaneDir), Utf8(t.data.Path("dhz")),
                                         Utf8(t.settings.SourceDir)};
       },
       1, typo(FolderSetting::kDzhDir, "dhz")},
      {"source folder that does not exist",
       [&](const Tree& t) {
         // The message must quote the setting as it was written, closing separator included, so
         // the same separator is added to the expected path.
         return std::vector<std::string>{Utf8(t.settings.OrvaneDir), Utf8(t.settings.DzhDir),
                                         Utf8(t.data.Path("nosuch")) + sep};
       },
       1,
       [&](const Tree& t) {
         return Utf8(MissingFolderMessage(FolderSetting::kSourceDir, t.Location(),
                                          t.data.Path("nosuch") + Utf8ToUtf16(sep)));
       }},
      {"settings in quotes, as Explorer copies a path",
       [](const Tree& t) {
         // Quotes around a path are taken off, also when blanks stand outside them: the second
         // setting has a space before its opening quote and a tab after the closing one.
         return std::vector<std::string>{"\"" + Utf8(t.settings.OrvaneDir) + "\"",
                                         " \"" + Utf8(t.settings.DzhDir) + "\"\t",
                                         "\"" + Utf8(t.settings.SourceDir) + "\""};
       },
       0, [](const Tree&) { return std::string(); }},
      {"a source folder beside the location file",
       [&](const Tree& t) {
         // A relative setting is resolved against the folder of the location file, here
         // tree.config. The test puts a source file into 数据 there for this purpose.
         return std::vector<std::string>{Utf8(t.settings.OrvaneDir), Utf8(t.settings.DzhDir),
                                         "数据" + sep};
       },
       0, [](const Tree&) { return std::string(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree tree;
    tree.Source("5abc.txt", {"1 600000 20170807 1.25"});
    tree.config.WriteFile("数据/5abc.txt", Lines({"1 600000 20170807 1.25"}));
    const std::vector<std::string> settings = c.settings(tree);
    tree.config.WriteFile("location.ini",
                          "\xEF\xBB\xBF" + Lines({"股软位置", "", "Orvane：", settings[0], "大智慧：",
                                                  settings[1], "源文件夹：", settings[2]}));
    // Taken after the sources are laid out and before the program runs, so a later difference can
    // come only from the run.
    const auto before = tree.data.Snapshot();

    const ProgramRun run = Run(u"all", tree);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    const std::string err = c.err(tree);
    // A setting that is accepted must also lead to the right place: the record has to arrive in
    // the tree's own Orvane folder, not in a folder whose name contains quotes.
    if (err.empty()) {
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(tree.data.ReadFile(std::string(kUser5) + "1_600000.dat"),
                Records({{20170807, 1.25f}}));
    } else {
      const std::vector<std::string> lines = SplitLines(run.err);
      // Fatal on a mismatch because lines[0] is read next.
      ASSERT_EQ(lines.size(), 2u) << run.err;  // the message, then its explanation
      EXPECT_EQ(lines[0], err);
      EXPECT_TRUE(Contains(lines[0], "可能是写错了")) << lines[0];
      EXPECT_EQ(tree.data.Snapshot(), before) << "something was written";
      EXPECT_FALSE(Contains(run.out, Utf8(kInstalledText))) << run.out;
      // The check tells the same.
      const ProgramRun check = Run(u"check", tree);
      EXPECT_EQ(check.exit_code, 1);
      EXPECT_TRUE(Contains(check.out, err)) << check.out;
    }
  }
}

// The install folders themselves stay, only the subfolder that each program makes for itself is
// gone. That is a warning and not a missing folder, so check exits with 0 and an install still
// goes ahead.
TEST_F(InstallerTest, CheckWarnsOfInstallFoldersWithoutTheProgramsOwnFolder) {
  Tree tree;
  tree.data.Remove("orvane/t0002");
  tree.data.Remove("dzh/userdata");
  tree.Source("5abc.txt", {"1 600000 20170807 1.25"});
  const ProgramRun run = Run(u"check", tree);
  EXPECT_EQ(run.exit_code, 0) << "a warning is no problem: " << run.out;
  for (const FolderSetting setting : {FolderSetting::kOrvaneDir, FolderSetting::kDzhDir}) {
    const std::string warning = Utf8(kCheckWarningPrefix) + Utf8(UnlikelyInstallFolderWarning(
                                               setting, tree.Location(), tree.settings[setting]));
    // Has to stand beside the find/rfind comparison below. That one shows there is no second copy,
    // but a warning that is absent gives npos twice and would pass it.
    EXPECT_TRUE(Contains(run.out, warning)) << run.out;
    // Told once, as a folder finding, and counted as one.
    EXPECT_EQ(run.out.find(warning), run.out.rfind(warning)) << run.out;
  }
  // 0 problems and 2 findings, one for each subfolder removed above.
  EXPECT_TRUE(Contains(run.out, "发现 0 个问题" + Utf8(CheckFindingsCountText(2)) + "\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "t0002")) << run.out;
  EXPECT_TRUE(Contains(run.out, "发现 0 个问题")) << run.out;
  EXPECT_EQ(Run(u"all", tree).exit_code, 0);  // still allowed
}

TEST_F(InstallerTest, HeldRecordFileStopsTheInstallAtItsLine) {
  Tree tree;
  tree.Source("5abc.txt", {"1 600000 20170807 1", "1 600001 20170807 2"});
  const std::string held_file = std::string(kUser5) + "1_600001.dat";
  tree.data.WriteFile(held_file, Records({{20170101, 1.0f}}));
  const std::u16string held_path =
      tree.settings.OrvaneDir + u"\\t0002\\signals\\signals_user_5\\1_600001.dat";
  {
    auto held = os_->OpenRecordFile(held_path);
    ASSERT_TRUE(held.ok());
    const ProgramRun run = Run(u"orvane", tree);
    EXPECT_EQ(run.exit_code, 1);
    const std::string expected =
        "5abc.txt:2: Cannot open file \"" + Utf8(PathForDisplay(held_path)) + "\". ";
    EXPECT_EQ(run.err.substr(0, expected.size()), expected) << run.err;
    const std::vector<std::string> err = SplitLines(run.err);
    ASSERT_EQ(err.size(), 2u) << run.err;
    EXPECT_TRUE(Contains(err[1], "请先关闭看盘软件")) << err[1];
    EXPECT_TRUE(Contains(err[1], "此前各行的数据已安装；从本行起未安装")) << err[1];
  }
  EXPECT_EQ(tree.data.ReadFile(held_file), Records({{20170101, 1.0f}}));
  // Records of the lines before the failure stay.
  EXPECT_EQ(tree.data.ReadFile(std::string(kUser5) + "1_600000.dat"),
            Records({{20170807, 1.0f}}));
}

// Another install (this test, holding the install lock) runs beside the
// program: `all` waits, says so on stderr, and runs once the other ends;
// `check` does not wait but says that an install is running.
TEST_F(InstallerTest, WaitsForAnotherInstallSayingSoAndCheckTellsOfIt) {
  Tree tree;
  LayOutSources(tree);
  const std::string notice = Utf8(kInstallRunningNotice);
  // A wait of zero seconds either gets the lock at once or fails, so the test does not hang on a
  // lock it cannot have.
  Result<InstallLock> other = TakeInstallLock(tree.settings, *os_, nullptr, std::chrono::seconds(0));
  ASSERT_TRUE(other.ok()) << Utf8(other.error.message);

  // Runs before the thread that releases the lock is started. A check that waited for the lock
  // would not come back here.
  const ProgramRun check = Run(u"check", tree);
  EXPECT_TRUE(Contains(check.out, notice)) << check.out;

  // Assigning an empty InstallLock releases the one held. The pause has to outlast the start of
  // the program below, which must meet the held lock to print its waiting text. No fatal assertion
  // may stand between here and join(): leaving the test with a joinable std::thread ends the whole
  // process.
  std::thread other_ends([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    other.value = InstallLock();
  });
  const ProgramRun all = Run(u"all", tree);
  other_ends.join();
  EXPECT_EQ(all.exit_code, 0) << all.err;
  // An exact match, so the waiting text must come once, however long the wait lasts, and nothing
  // else may be on stderr.
  EXPECT_EQ(all.err, Utf8(kWaitingForInstallText) + "\n");
  EXPECT_TRUE(Contains(all.out, "大智慧: " + Utf8(kInstalledText))) << all.out;

  // The lock is free again, so the notice must follow the state of the lock and not the mere fact
  // that an install ran earlier.
  const ProgramRun later = Run(u"check", tree);
  EXPECT_FALSE(Contains(later.out, notice)) << later.out;
}

TEST_F(InstallerTest, CheckReportsEveryProblemAtItsLineAndChangesNothing) {
  Tree tree;
  tree.Source("5abc.txt", {
                              "1 600000 20170807 1.5",  // fine
                              "1 6000",                 // skipped by the gate
                              "1 600000 2017x807 1",    // date, for both imports
                              "1 600001 20170807 abc",  // value, told once
                              "1 60/000 20170807 1",    // file name
                              "1 600002 2017",          // only the DZH import fails
                              "1 600003 20170807 1",    // held record file
                              "1 600004 20170807 1",    // record file of 5 bytes
                              "1 600004 20170809 1",    // the same file: told once
                          });
  tree.Source("sig.txt", {
                             "sh600000\t2017-08-07\t1.25",  // record file of 12 bytes
                             "sh600000\t2017-13-07\t1",
                             "sh60|000\t2017-08-07\t1",
                             "short",
                         });
  // Rewritten from 5abc.txt by the install, so its own lines do not count.
  tree.Source("DZH_5abc.txt", {"sh600000\tbad-date\tworse"});
  tree.data.WriteFile(std::string(kUser5) + "1_600003.dat", Records({{20170101, 1.0f}}));
  tree.data.WriteFile(std::string(kUser5) + "1_600004.dat", "12345");
  tree.data.WriteFile(std::string(kSelfData) + "sig/sh600000.dat", std::string(12, '\x01'));
  const std::u16string user5 = tree.settings.OrvaneDir + u"\\t0002\\signals\\signals_user_5\\";
  const std::u16string held_path = user5 + u"1_600003.dat";
  const std::u16string sig_path = tree.settings.DzhDir + u"\\userdata\\selfdata\\sig\\sh600000.dat";
  const auto before = tree.data.Snapshot();

  ProgramRun run;
  std::string held_text;
  {
    auto held = os_->OpenRecordFile(held_path);
    ASSERT_TRUE(held.ok());
    // A second handle in this process meets the same refusal as the program.
    held_text = Utf8(os_->OpenRecordFile(held_path).error.message);
    run = Run(u"check", tree);
  }
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "");

  const std::map<std::string, std::vector<std::string>> expected = {
      {"5abc.txt",
       {
           "5abc.txt:3: '2017x807' is not a valid integer value",
           "5abc.txt:3: '2017x807' is not a valid date",
           "5abc.txt:4: 'abc' is not a valid floating point value",
           "5abc.txt:5: " + Utf8(CheckUnsafeFileNameMessage(kCodeFieldLabel, u"60/000")),
           "5abc.txt:6: '2017' is not a valid date",
           "5abc.txt:7: Cannot open file \"" + Utf8(PathForDisplay(held_path)) + "\". " + held_text,
           "5abc.txt:8: " + Utf8(CheckBrokenRecordFileMessage(user5 + u"1_600004.dat", 5)),
       }},
      {"sig.txt",
       {
           "sig.txt:1: " + Utf8(CheckBrokenRecordFileMessage(sig_path, 12)),
           "sig.txt:2: '2017-13-07' is not a valid date",
           "sig.txt:3: " + Utf8(CheckUnsafeFileNameMessage(kCodeFieldLabel, u"sh60|000")),
       }},
      {"DZH_5abc.txt", {}},
  };
  const std::vector<std::string> out = SplitLines(run.out);
  for (const auto& [file, lines] : expected) {
    SCOPED_TRACE(file);
    std::vector<std::string> told;
    for (const auto& line : out) {
      if (line.rfind(file + ":", 0) == 0 && !Contains(line, "警告：")) told.push_back(line);
    }
    EXPECT_EQ(told, lines);
  }
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(),
            "检查完毕：源文件 3 个，接受 11 行，跳过 2 行（不足8个字符或第3个字符不是数字），"
            "发现 10 个问题，另有 1 个警告（不影响退出码）");
  EXPECT_TRUE(Contains(run.out, "5abc.txt:6: 警告：" + Utf8(kEmptyValueWarning) + "\n")) << run.out;
  EXPECT_EQ(tree.data.Snapshot(), before);
}

TEST_F(InstallerTest, CheckOnACleanTreeFindsNothingAndCreatesNothing) {
  Tree tree;
  // "header" has 6 characters and is skipped by the gate. A skipped line is counted in the summary
  // but is neither a problem nor a warning.
  tree.Source("5abc.txt", {"1 600000 20170807 1.25", "header"});
  tree.Source("sig.txt", {"sh600000\t2017-08-07\t1.25"});
  const auto before = tree.data.Snapshot();

  const ProgramRun run = Run(u"check", tree);

  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> out = SplitLines(run.out);
  ASSERT_FALSE(out.empty());
  // With no warning the sentence ends after the number of problems; the part about warnings is
  // left out, not printed with a 0.
  EXPECT_EQ(out.back(),
            "检查完毕：源文件 2 个，接受 2 行，跳过 1 行（不足8个字符或第3个字符不是数字），"
            "发现 0 个问题");
  // Neither the programs' folders nor the text copy exist afterwards.
  EXPECT_EQ(tree.data.Snapshot(), before);
  EXPECT_FALSE(tree.data.Exists("orvane/t0002/signals"));
  EXPECT_FALSE(tree.data.Exists("src/DZH_5abc.txt"));
}

// check in Chinese: after each problem line, one line with what the box of
// the install stopping there says of it; what it quotes has no raw tab and
// no separator the line did not have.
TEST_F(InstallerTest, CheckExplainsEachProblemOnTheNextLineAsTheInstallWould) {
  struct Case {
    const char* name;
    std::string line;  // of 5abc.txt
    std::vector<std::string> problems;
    const char* cause;  // in the explanation
  };
  // The fields are cut at fixed positions: the date is positions 10 to 17 and the value starts at
  // 19. In "0,1,20240212,0.95" position 10 falls inside the date, so the cut gives "212,0.95". In
  // the last case the first tab is the separator at position 18 and the second becomes part of the
  // value.
  const Case cases[] = {
      {"Excel dropped the code's zeros", "0,1,20240212,0.95",
       {"5abc.txt:1: '212,0.95' is not a valid integer value",
        "5abc.txt:1: '212,0.95' is not a valid date"},
       "前面的 0 丢了"},
      {"a date with slashes", "1 600000 2024/2/1 1",
       {"5abc.txt:1: '2024/2/1' is not a valid integer value",
        "5abc.txt:1: '2024/2/1' is not a valid date"},
       "日期写成了带“-”或“/”的形式"},
      {"a column too many", "1 600000 20170807\t\t1.18",
       {"5abc.txt:1: '<Tab>1.18' is not a valid floating point value"}, "里有制表符或空格"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree tree;
    tree.Source("5abc.txt", {c.line});
    const ProgramRun check = Run(u"check", tree);
    EXPECT_EQ(check.exit_code, 1);
    EXPECT_EQ(check.out.find('\t'), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("//"), std::string::npos) << check.out;
    const std::vector<std::string> out = SplitLines(check.out);
    std::vector<std::string> problems;
    std::vector<std::string> explanations;
    // An explanation has no file name of its own and is tied to its problem only by standing on
    // the next line. The bound is asserted before out[i + 1] is read, since a problem on the last
    // line would have none.
    for (size_t i = 0; i < out.size(); ++i) {
      if (out[i].rfind("5abc.txt:", 0) != 0 || Contains(out[i], "警告：")) continue;
      problems.push_back(out[i]);
      ASSERT_LT(i + 1, out.size());
      explanations.push_back(out[i + 1]);
    }
    EXPECT_EQ(problems, c.problems) << check.out;
    // The install stops at the first: its box explains it in the same words.
    const ProgramRun install = Run(u"orvane", tree);
    const std::vector<std::string> err = SplitLines(install.err);
    ASSERT_EQ(err.size(), 2u) << install.err;
    for (const std::string& explanation : explanations) {
      // Fatal, because substr(2) below relies on the two spaces of the indent. Check indents the
      // explanation and the install does not, so the indent is cut off before the two are
      // compared.
      ASSERT_EQ(explanation.rfind("  可能的原因：", 0), 0u) << explanation;
      EXPECT_TRUE(Contains(explanation, c.cause)) << explanation;
      EXPECT_TRUE(Contains(err[1], explanation.substr(2))) << explanation << "\n" << err[1];
    }
  }
}

// Every file of the source folder accounted for before the lines: the
// folder findings come first, each a warning, and are counted after the
// summary; what check prints is the report the window shows, byte for byte.
TEST_F(InstallerTest, CheckListsTheFolderFindingsFirstAndIsTheWindowsReport) {
  // Five .txt files are waiting; the .csv is not one of them. They hold 6 lines that pass the
  // gate, two in 5abc.txt and one in each other file. The only bad date gives 2 problems, one
  // message from each import.
  Tree tree;
  tree.data.Remove("orvane/t0002");
  tree.Source("5abc.txt", {"1 600000 20170807 1.25", "1 600000 2017x807 1"});
  tree.Source("DZH_5示例指标.txt", {"sh600000\t2017-08-07\t1"});
  tree.Source("1600000.txt", {"1 600000 20170807 1"});
  tree.Source("sh600000.txt", {"sh600000\t2017-08-07\t1"});
  tree.Source("主力.txt.txt", {"sh600000\t2017-08-07\t1"});
  tree.data.WriteFile("src/6逗号.csv", "1,600000,20170807,1\r\n");
  const auto before = tree.data.Snapshot();

  const ProgramRun run = Run(u"check", tree);
  EXPECT_EQ(run.exit_code, 1) << "the bad date is a problem: " << run.out;
  EXPECT_EQ(run.err, "");
  // Reads the same location file as the program, so the findings and the report computed in this
  // process start from the same settings.
  const LocationFile location = ReadLocationFileAt(*os_, tree.Location());
  ASSERT_EQ(location.status, LocationStatus::kRead);
  const std::vector<FolderFinding> findings = LookAtFolders(location.settings, *os_);
  ASSERT_EQ(findings.size(), 6u);
  const std::vector<std::string> out = SplitLines(AfterRunLine(run.out));
  // The count line, the findings, and at least one problem and the summary: the indexes used below
  // stay inside the output.
  ASSERT_GE(out.size(), 1 + findings.size() + 2) << run.out;
  EXPECT_EQ(out[0], "待导入的文件 5 个（" + Utf8(tree.settings.SourceDir) + "）");
  // The same findings in the same order as LookAtFolders gives them, each behind the warning
  // prefix. They fill the lines right after the count, so the first problem stands at 1 +
  // findings.size().
  for (size_t i = 0; i < findings.size(); ++i) {
    EXPECT_EQ(out[1 + i], Utf8(kCheckWarningPrefix) + Utf8(findings[i].text));
  }
  EXPECT_EQ(findings[0].kind, FindingKind::kProgramFolderMissing);
  EXPECT_TRUE(Contains(out[1], "第 4 行") && Contains(out[1], "t0002")) << out[1];
  EXPECT_EQ(out[1 + findings.size()].rfind("5abc.txt:2: ", 0), 0u) << run.out;
  EXPECT_EQ(out.back(),
            "检查完毕：源文件 5 个，接受 6 行，跳过 0 行（不足8个字符或第3个字符不是数字），"
            "发现 2 个问题" + Utf8(CheckFindingsCountText(6)));
  EXPECT_EQ(tree.data.Snapshot(), before);

  ConversionSettings conversions = conversions_;
  conversions.decimal_separator = os_->DecimalSeparator();
  // Everything after the time line is compared as a whole, so wording, order and line ends must
  // all agree with CheckReportText.
  EXPECT_EQ(AfterRunLine(run.out), Utf8(CheckReportText(location.settings, conversions, *os_)));
}

// show on what an install wrote: an Orvane file as text, the DZH file of
// the same line as CSV, a torn file, a missing one. It needs no location
// file and changes nothing.
TEST_F(InstallerTest, ShowListsARecordFileOfEitherProgram) {
  Tree tree;
  // The second 20170808 is passed over and the empty value becomes 0, which leaves three records
  // in the order of the source. The second is then earlier than the first, the one place out of
  // order that show must point out.
  tree.Source("5abc.txt", {"1 600000 20170808 0.99", "1 600000 20170807 1.25",
                           "1 600000 20170808 9", "1 600000 20170809 "});
  ASSERT_EQ(Run(u"all", tree).exit_code, 0);
  const std::string orvane_file = std::string(kUser5) + "1_600000.dat";
  const std::string dzh_file = std::string(kSelfData) + "DZH_5abc/sh600000.dat";
  // Three records of 8 bytes and 3 more bytes make the 27 that show reports. The file lies in
  // neither a signals_user_N nor a selfdata folder, so its kind can be told only from the range of
  // its keys.
  tree.data.WriteFile("torn.dat", tree.data.ReadFile(orvane_file) + "\x01\x02\x03");
  tree.config.Remove("location.ini");
  const auto before = tree.data.Snapshot();

  const std::u16string orvane_path = tree.data.Path(orvane_file);
  const ProgramRun text = Run({u"show", orvane_path});
  EXPECT_EQ(text.exit_code, 0);
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(SplitLines(text.out),
            (std::vector<std::string>{
                "记录文件 \"" + Utf8(orvane_path) +
                    "\"：Orvane 的记录，键是日期数 YYYYMMDD（按文件所在的文件夹 signals_user_N 判断）",
                "2017-08-08 0.99", "2017-08-07 1.25  （早于前一条）", "2017-08-09 0",
                "共 3 条记录，日期从 2017-08-07 到 2017-08-09；顺序颠倒 1 处：第 2 条 2017-08-07 "
                "早于第 1 条 2017-08-08"}));

  const std::u16string dzh_path = tree.data.Path(dzh_file);
  const ProgramRun csv = Run({u"show", u"--csv", dzh_path});
  EXPECT_EQ(csv.exit_code, 0);
  // With --csv only the rows go to stdout, so they can be passed on as they are. The heading and
  // the summary go to stderr, which is not empty here although the run succeeds.
  EXPECT_EQ(csv.out,
            "record,key,date,value,note\n"
            "1,1502150400,2017-08-08,0.99,\n"
            "2,1502064000,2017-08-07,1.25,earlier than 1\n"
            "3,1502236800,2017-08-09,0,\n");
  EXPECT_EQ(SplitLines(csv.err),
            (std::vector<std::string>{
                "记录文件 \"" + Utf8(dzh_path) +
                    "\"：大智慧的记录，键是从 1970-01-01 起的秒数（按文件所在的文件夹 selfdata 判断）",
                "共 3 条记录，日期从 2017-08-07 到 2017-08-09；顺序颠倒 1 处：第 2 条 2017-08-07 "
                "早于第 1 条 2017-08-08"}));

  const ProgramRun torn = Run({u"show", tree.data.Path("torn.dat")});
  EXPECT_EQ(torn.exit_code, 0);
  const std::vector<std::string> torn_lines = SplitLines(torn.out);
  // The heading, three records, the summary and the note about the torn end. Asserted because the
  // last line is read by its index.
  ASSERT_EQ(torn_lines.size(), 6u) << torn.out;
  EXPECT_TRUE(Contains(torn_lines[0], "（按键的数值范围判断）")) << torn_lines[0];
  EXPECT_EQ(torn_lines[5],
            "文件长 27 字节，不是8的整数倍：最后 3 个字节（01 02 03）不足一条记录，没有显示");

  const std::u16string missing = tree.data.Path("none.dat");
  const ProgramRun not_there = Run({u"show", missing});
  EXPECT_EQ(not_there.exit_code, 1);
  EXPECT_EQ(not_there.out, "");
  EXPECT_TRUE(Contains(not_there.err, "Cannot open file \"" + Utf8(missing) + "\". "))
      << not_there.err;

  EXPECT_EQ(tree.data.Snapshot(), before);
}

// A code instead of a file: the files of both programs that hold the
// stock, one line each, then each exactly as `show FILE` lists it; with
// --csv each file's rows on stdout. A code no file holds fails naming what
// was looked in.
TEST_F(InstallerTest, ShowACodeListsEveryFileThatHoldsItAndShowsEach) {
  Tree tree;
  tree.Source("5abc.txt", {"1 600000 20170808 0.99", "1 600000 20170807 1.25",
                           "0 000001 20170809 3"});
  ASSERT_EQ(Run(u"all", tree).exit_code, 0);
  const auto before = tree.data.Snapshot();
  // The paths as an install forms them.
  const std::u16string orvane_path =
      tree.settings.OrvaneDir + u"\\t0002\\signals\\signals_user_5\\1_600000.dat";
  const std::u16string dzh_path =
      tree.settings.DzhDir + u"\\userdata\\selfdata\\DZH_5abc\\sh600000.dat";
  const ProgramRun orvane_file = Run({u"show", orvane_path});
  const ProgramRun dzh_file = Run({u"show", dzh_path});
  ASSERT_EQ(orvane_file.exit_code, 0) << orvane_file.err;
  ASSERT_EQ(dzh_file.exit_code, 0) << dzh_file.err;

  for (const char16_t* code : {u"600000", u"sh600000", u"1_600000"}) {
    SCOPED_TRACE(Utf8(code));
    const ProgramRun run = Run({u"show", code, u"--location", tree.Location()});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "股票 600000 的记录文件 2 个：\n"
                       "  Orvane signals_user_5 \"" + Utf8(PathForDisplay(orvane_path)) +
                           "\"：2 条记录，最后日期 2017-08-08\n"
                           "  大智慧 DZH_5abc \"" + Utf8(PathForDisplay(dzh_path)) +
                           "\"：2 条记录，最后日期 2017-08-08\n"
                           "\n" + orvane_file.out + "\n" + dzh_file.out);
  }

  const ProgramRun csv = Run({u"show", u"sz000001", u"--csv", u"--location", tree.Location()});
  EXPECT_EQ(csv.exit_code, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "record,key,date,value,note\n1,20170809,2017-08-09,3,\n"
            "record,key,date,value,note\n1,1502236800,2017-08-09,3,\n");
  EXPECT_TRUE(Contains(csv.err, "股票 000001 的记录文件 2 个：\n")) << csv.err;

  const ProgramRun none = Run({u"show", u"600001", u"--location", tree.Location()});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err,
            "没有找到股票 600001 的记录文件（找过 Orvane 的 1 个 signals_user_N 文件夹和大智慧的 1 "
            "个数据系列）\n");

  EXPECT_EQ(tree.data.Snapshot(), before);
}

// A file bigger than show keeps in memory is read again, through the handle
// it opened, for each pass and written a piece at a time: both forms are
// the whole-file listing byte for byte (the days repeat, come back out of
// order, some keys are no day, the tail is torn).
TEST_F(InstallerTest, ShowListsABigFileAsTheWholeFileListingDid) {
  TestFolder folder;
  std::string bytes;
  // 150000 records of 8 bytes make 1200000 bytes, and the torn end adds 5. The largest key is
  // below 40500 * 86400, about 3.5 billion, and still fits in 32 bits.
  for (uint32_t i = 0; i < 150000; ++i) {
    // Four records in a row share a day: i from 0 to 3 gives day 3000, i from 4 to 7 gives 3001.
    uint32_t day = 3000 + i / 4;
    // Every 101st record goes 500 days back. The first is i = 100, where 3025 becomes 2525, so the
    // unsigned day does not fall below zero.
    if (i % 101 == 100) day -= 500;
    // One second past midnight is no multiple of 86400, so every thousandth key stands for no day.
    const uint32_t key = day * 86400u + (i % 1000 == 999 ? 1 : 0);
    // The product wraps modulo 2 to the power of 32, which is defined for unsigned values. The
    // factor is odd, so each i gives a different bit pattern and the values are spread widely over
    // the floats.
    AppendEncodedDayRecord(DayRecord{key, FloatFromBits(i * 2654435761u)}, bytes);
  }
  bytes += "\x11\x22\x33\x44\x55";
  folder.WriteFile("dzh/userdata/selfdata/big/sh600000.dat", bytes);
  const std::u16string path = folder.Path("dzh/userdata/selfdata/big/sh600000.dat");
  // The reference gets the bytes from memory and the program reads the file, so a mistake at the
  // border between two pieces shows up as a difference.
  const testing::ReferenceShow reference = testing::ReferenceShowRecordFile(path, bytes);

  const ProgramRun text = Run({u"show", path});
  EXPECT_EQ(text.exit_code, 0);
  EXPECT_EQ(text.err, "");
  // A plain comparison inside EXPECT_TRUE: EXPECT_EQ would print both of these very long texts on
  // a failure.
  EXPECT_TRUE(text.out == Utf8(reference.listing)) << "the text form differs";
  const ProgramRun csv = Run({u"show", u"--csv", path});
  EXPECT_EQ(csv.exit_code, 0);
  EXPECT_TRUE(csv.out == Utf8(reference.csv)) << "the rows differ";
  EXPECT_EQ(csv.err, Utf8(reference.notes));
  EXPECT_EQ(folder.ReadFile("dzh/userdata/selfdata/big/sh600000.dat"), bytes);
}

TEST_F(InstallerTest, CheckWarningsLeaveTheExitStatusAsItIs) {
  Tree tree;
  // The source says 9 for a day that the record file has with 1.25. Both file names begin with 5
  // and so share one Orvane folder. With the empty value in 5xyz.txt that makes the 3 warnings of
  // the summary.
  tree.Source("5abc.txt", {"1 600000 20170807 9"});
  tree.Source("5xyz.txt", {"1 600000 20170808 "});
  tree.data.WriteFile(std::string(kUser5) + "1_600000.dat", Records({{20170807, 1.25f}}));

  const ProgramRun run = Run(u"check", tree);

  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  const std::u16string record_file =
      tree.settings.OrvaneDir + u"\\t0002\\signals\\signals_user_5\\1_600000.dat";
  for (const std::string& told :
       {"5abc.txt:1: 警告：" + Utf8(DifferentValueWarning(record_file, u"2017-08-07", 1.25f, 9.0f)),
        "5xyz.txt:1: 警告：" + Utf8(kEmptyValueWarning)}) {
    EXPECT_TRUE(Contains(run.out, told + "\n")) << told << "\n" << run.out;
  }
  EXPECT_TRUE(Contains(run.out, "\n警告：5")) << run.out;  // the shared folder
  const std::vector<std::string> out = SplitLines(run.out);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(),
            "检查完毕：源文件 2 个，接受 2 行，跳过 0 行（不足8个字符或第3个字符不是数字），"
            "发现 0 个问题，另有 3 个警告（不影响退出码）");
}

TEST_F(InstallerTest, ReadsTheLocationFileBesideTheProgram) {
  namespace fs = std::filesystem;
  Tree tree;
  tree.Source("sig.txt", {"sh600000\t2017-08-07\t1.25"});
  const fs::path program(testing::InstallerProgram());
  tree.config.MakeFolder("bin");
  // The program is copied into a folder of its own, so that the location file can be put beside it
  // without touching the folder of the built program.
  const fs::path copy = fs::path(tree.config.Path("bin")) / program.filename();
  fs::copy_file(program, copy);
  tree.config.WriteFile("bin/股软位置.ini", tree.config.ReadFile("location.ini"));

  // Run without --location, so the program must look for 股软位置.ini in its own folder. The helper
  // Run() cannot be used because it starts the original program.
  const ProgramRun found = testing::RunProgram(copy.u16string(), {u"check"}, scratch_.Root());
  EXPECT_EQ(found.exit_code, 0) << found.err;
  EXPECT_TRUE(Contains(found.out, "源文件 1 个")) << found.out;

  tree.config.Remove("bin/股软位置.ini");
  const ProgramRun missing = testing::RunProgram(copy.u16string(), {u"dzh"}, scratch_.Root());
  EXPECT_EQ(missing.exit_code, 1);
  const std::string expected =
      Utf8(tree.config.Path("bin/股软位置.ini")) + ": " + Utf8(kLocationMissingText);
  EXPECT_EQ(Unix(missing.err).substr(0, expected.size()), expected) << missing.err;
  // The failed run must not have begun to create the folders of the DZH import.
  EXPECT_FALSE(tree.data.Exists("dzh/userdata/selfdata"));
}

TEST_F(InstallerTest, WaitingFilesAreCountedAndListedOnlyWhenVerbose) {
  Tree tree;
  tree.Source("5abc.txt", {"1 600000 20170807 1.25"});
  tree.Source("sig.txt", {"sh600000\t2017-08-07\t1.25"});
  const std::string count = "待导入的文件 2 个（" + Utf8(tree.settings.SourceDir) + "）";

  const ProgramRun quiet = Run(u"check", tree);
  EXPECT_EQ(quiet.exit_code, 0) << quiet.err;
  const std::vector<std::string> lines = SplitLines(AfterRunLine(quiet.out));
  // The count and the summary. With --verbose the count line becomes a heading, and a line for
  // each of the two files follows it, which makes 4.
  ASSERT_EQ(lines.size(), 2u) << quiet.out;
  EXPECT_EQ(lines[0], count);

  const ProgramRun verbose = Run({u"check", u"--verbose", u"--location", tree.Location()});
  EXPECT_EQ(verbose.exit_code, 0) << verbose.err;
  std::vector<std::string> listed = SplitLines(AfterRunLine(verbose.out));
  ASSERT_EQ(listed.size(), 4u) << verbose.out;
  EXPECT_EQ(listed[0], "待导入的文件（" + Utf8(tree.settings.SourceDir) + "）：");
  // Sorts only elements 1 and 2; the end of the range is exclusive, so the heading and the summary
  // keep their places.
  std::sort(listed.begin() + 1, listed.begin() + 3);  // the folder's own order is not fixed
  EXPECT_EQ(listed[1], "5abc.txt");
  EXPECT_EQ(listed[2], "sig.txt");
}

TEST_F(InstallerTest, HelpAndVersion) {
  // The output of --help is the reference: each other way of asking has to print the same text.
  const std::string usage = Run({u"--help"}).out;
  for (const char16_t* asks : {u"--help", u"-h", u"/?", u"help"}) {
    SCOPED_TRACE(Utf8(asks));
    // Each spelling is tried alone and after a command. Asking for help wins over the command,
    // which is then not run, so no location file is needed.
    for (const std::vector<std::u16string>& args :
         {std::vector<std::u16string>{asks}, std::vector<std::u16string>{u"all", asks}}) {
      const ProgramRun help = Run(args);
      EXPECT_EQ(help.exit_code, 0);
      EXPECT_EQ(help.err, "");
      EXPECT_EQ(help.out, usage);
    }
  }
  for (const char* line : {"velmora-install orvane | dzh | all [--location 文件] [--verbose]",
                           "velmora-install check [--location 文件] [--verbose]",
                           "velmora-install show 记录文件.dat [--csv]",
                           "velmora-install --help | --version", "-h、/? 或 help"}) {
    EXPECT_TRUE(Contains(usage, line)) << line;
  }
  // A location file may be called anything, "help" included.
  const ProgramRun named_help = Run({u"check", u"--location", u"help"});
  EXPECT_EQ(named_help.exit_code, 1);
  EXPECT_FALSE(Contains(named_help.out, "用法")) << named_help.out;
  const ProgramRun version = Run({u"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, std::string("velmora-install ") + VELMORA_VERSION + "\n");
}

// An install, its summary, history, a dry run and undo, as a script runs them.
TEST_F(InstallerTest, UndoAndHistoryTakeBackWhatTheInstallSaid) {
  Tree tree;
  // Two records are new, one of them with an empty value installed as 0, and "short" is skipped.
  // These are the numbers that the summary, the history and the undo below must repeat.
  tree.Source("5abc.txt", {"1 600000 20170807 1.25", "1 600000 20170808 ", "short"});
  // Taken with the sources in place but before the install. The undo must bring back exactly this,
  // so the record file, the text copy and any folders made for them have to go again.
  const auto before = tree.data.Snapshot();
  const ProgramRun install = Run(u"orvane", tree);
  ASSERT_EQ(install.exit_code, 0) << install.err;
  EXPECT_TRUE(Contains(install.out, "Orvane：新增 2 条记录（1 个文件）；空值按 0 安装 1 条；跳过 1 行"))
      << install.out;
  EXPECT_TRUE(Contains(install.out, "  5abc.txt：新增 2 条记录")) << install.out;

  const ProgramRun history = Run(u"history", tree);
  EXPECT_EQ(history.exit_code, 0);
  EXPECT_TRUE(Contains(history.out, "  Orvane  新增 2 条记录（1 个记录文件）  日期：2017-08-07、2017-08-08"
                                    "  源文件：5abc.txt\n")) << history.out;

  const auto installed = tree.data.Snapshot();
  const ProgramRun dry = Run({u"undo", u"--dry-run", u"--location", tree.Location()});
  EXPECT_EQ(dry.exit_code, 0) << dry.err;
  // The text copy is DZH_5abc.txt, which the Orvane import wrote beside the source file.
  EXPECT_TRUE(Contains(dry.out, "从 1 个记录文件收回 2 条记录，删除 1 个文本副本")) << dry.out;
  EXPECT_EQ(tree.data.Snapshot(), installed);

  const ProgramRun undo = Run(u"undo", tree);
  EXPECT_EQ(undo.exit_code, 0) << undo.err;
  EXPECT_TRUE(Contains(undo.out, "已撤销第 1 次安装")) << undo.out;
  EXPECT_EQ(tree.data.Snapshot(), before);

  // With nothing left to take back, undo says so and still exits with 0, so a script may call it
  // again. History goes on listing the install, marked as undone.
  const ProgramRun nothing = Run(u"undo", tree);
  EXPECT_EQ(nothing.exit_code, 0);
  EXPECT_EQ(AfterRunLine(nothing.out), "没有可以撤销的安装\n");
  EXPECT_TRUE(Contains(Run(u"history", tree).out, "已撤销"));
}

// An undone backfill is not installed again: the undo names the source
// file still waiting, --move-sources moves it aside, the history says where,
// and the evening's next install adds nothing.
TEST_F(InstallerTest, UndoNamesTheSourcesStillWaitingAndMovesThemAsideOnRequest) {
  Tree tree;
  tree.Source("3回补.txt", {"1 600000 20170807 1.25", "1 600000 20170808 1.5"});
  ASSERT_EQ(Run(u"all", tree).exit_code, 0);

  const ProgramRun undo = Run(u"undo", tree);
  EXPECT_EQ(undo.exit_code, 0) << undo.err;
  EXPECT_TRUE(Contains(undo.out, "这些源文件还在数据文件夹里，下次安装会把撤销的数据再次装入：3回补.txt。"))
      << undo.out;
  EXPECT_TRUE(Contains(undo.out, "velmora-install undo 1 --move-sources")) << undo.out;
  const auto before = tree.data.Snapshot();
  ASSERT_EQ(before.count("src/3回补.txt"), 1u);

  const ProgramRun move = Run({u"undo", u"1", u"--move-sources", u"--location", tree.Location()});
  EXPECT_EQ(move.exit_code, 0) << move.err;
  EXPECT_TRUE(Contains(move.out, "已移出数据文件夹，不会再被安装")) << move.out;
  auto after = tree.data.Snapshot();
  std::string moved_to;
  for (const auto& [path, bytes] : after) {
    if (path.rfind("src/已撤销/", 0) == 0 && path.size() > 10 &&
        path.find(" 3回补.txt") != std::string::npos) {
      moved_to = path;
    }
  }
  ASSERT_FALSE(moved_to.empty()) << move.out;
  EXPECT_EQ(after.at(moved_to), before.at("src/3回补.txt"));
  auto expected = before;
  expected.erase("src/3回补.txt");
  expected["src/已撤销/"] = "";
  expected[moved_to] = before.at("src/3回补.txt");
  EXPECT_EQ(after, expected);

  const ProgramRun history = Run(u"history", tree);
  EXPECT_TRUE(Contains(history.out, "撤销后移出数据文件夹的源文件：")) << history.out;
  EXPECT_TRUE(Contains(history.out, moved_to.substr(std::string("src/已撤销/").size())))
      << history.out;

  const ProgramRun again = Run(u"all", tree);
  EXPECT_FALSE(Contains(again.out, "新增 2 条记录")) << again.out;
  EXPECT_EQ(tree.data.Snapshot(), expected);
}

// A bad line in a "DZH_" copy is told as its numbered file's: mend that
// file, or, when it is gone, delete the copy left behind.
TEST_F(InstallerTest, AFailingCopyNamesItsNumberedFileOrSaysTheCopyCanGo) {
  struct Case {
    const char* name;
    bool numbered_file_there;
    const char* says;
  };
  const Case cases[] = {
      {"numbered file there", true, "请改正“5abc.txt”里对应的那一行"},
      {"numbered file gone", false, "数据文件夹里已经没有“5abc.txt”"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree tree;
    tree.Source("DZH_5abc.txt", {"sh600000\t2017-08-07\tx"});
    if (c.numbered_file_there) tree.Source("5abc.txt", {"1 600000 20170807 x"});
    const ProgramRun run = Run(u"dzh", tree);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
    EXPECT_EQ(Contains(run.err, "删除“DZH_5abc.txt”即可"), !c.numbered_file_there) << run.err;
  }
}

// Every run that reads the location file begins its output with its local
// time and its command, so that a scheduled task's log tells each run;
// show, --help and --version print only what they always did.
TEST_F(InstallerTest, EachRunBeginsWithItsTimeAndCommand) {
  Tree tree;
  tree.Source("5abc.txt", {"1 600000 20170807 1.25"});
  const std::u16string location = tree.Location();
  const bool quoted = location.find(u' ') != std::u16string::npos;
  const std::string shown_location = quoted ? "\"" + Utf8(location) + "\"" : Utf8(location);
  for (const char16_t* command : {u"all", u"check", u"history", u"undo"}) {
    SCOPED_TRACE(Utf8(command));
    const std::string before = Utf8(LocalTimeText());
    const ProgramRun run = Run(command, tree);
    const std::string after = Utf8(LocalTimeText());
    const std::vector<std::string> out = SplitLines(run.out);
    ASSERT_FALSE(out.empty());
    const std::optional<TimeLine> line = SplitTimeLine(out[0]);
    ASSERT_TRUE(line) << run.out;
    EXPECT_LE(before, line->time);
    EXPECT_GE(after, line->time);
    EXPECT_EQ(line->rest, "velmora-install " + Utf8(command) + " --location " + shown_location);
  }
  // A failed location is still told after the line.
  const ProgramRun missing = Run({u"all", u"--location", tree.config.Path("nowhere.ini")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(SplitLines(missing.out).size(), 1u) << missing.out;
  EXPECT_EQ(Run({u"--version"}).out, std::string("velmora-install ") + VELMORA_VERSION + "\n");
}

// A dry run of `correct` says what it would do, in the future, and never
// that data was installed; `correct` names each value it overwrites (the
// first 100, then how many more), and after a failure that installed
// nothing new the console never says every day was there already.
TEST_F(InstallerTest, CorrectNamesEachValueAndADryRunSaysWhatItWould) {
  Tree tree;
  std::vector<std::string> lines;
  for (int stock = 0; stock < 102; ++stock) {
    char code[8];
    std::snprintf(code, sizeof code, "6%05d", stock);
    tree.data.WriteFile(std::string(kUser5) + "1_" + code + ".dat", Records({{20170807, 12.5f}}));
    lines.push_back(std::string("1 ") + code + " 20170807 1.25");
  }
  tree.Source("5abc.txt", lines);
  const auto before = tree.data.Snapshot();

  const ProgramRun dry = Run({u"correct", u"orvane", u"--dry-run", u"--location", tree.Location()});
  EXPECT_EQ(dry.exit_code, 0) << dry.err;
  EXPECT_FALSE(Contains(dry.out, Utf8(kInstalledText))) << dry.out;
  EXPECT_TRUE(Contains(dry.out, Utf8(kDryRunHeading) + "\n")) << dry.out;
  EXPECT_TRUE(Contains(dry.out, "\n试运行：Orvane 将会新增 0 条记录，改正 102 个数值；没有改动任何文件\n"))
      << dry.out;
  EXPECT_EQ(tree.data.Snapshot(), before);

  const ProgramRun correct = Run({u"correct", u"orvane", u"--location", tree.Location()});
  EXPECT_EQ(correct.exit_code, 0) << correct.err;
  EXPECT_TRUE(Contains(correct.out, "Orvane: " + Utf8(kInstalledText))) << correct.out;
  const std::string first =
      "  改正 " +
      Utf8(PathForDisplay(tree.settings.OrvaneDir + u"\\t0002\\signals\\signals_user_5\\1_600000.dat")) +
      " 2017-08-07：12.5 → 1.25\n";
  EXPECT_TRUE(Contains(correct.out, first)) << correct.out;
  const std::vector<std::string> out = SplitLines(correct.out);
  EXPECT_EQ(std::count_if(out.begin(), out.end(),
                          [](const std::string& line) { return line.rfind("  改正 ", 0) == 0; }),
            100);
  EXPECT_EQ(out.back(), "  另有 2 个数值改正（都记在安装记录里）") << correct.out;

  // Now a line that fails after days already there: nothing new, and said so.
  lines.push_back("1 600000 2017080X 1");
  tree.Source("5abc.txt", lines);
  const ProgramRun failed = Run(u"orvane", tree);
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_FALSE(Contains(failed.out, "所有日期都已有数据")) << failed.out;
  EXPECT_TRUE(Contains(failed.out, "Orvane：出错前没有新增记录；已有日期跳过 102 条")) << failed.out;
  EXPECT_TRUE(Contains(failed.out, "  5abc.txt：出错前没有新增记录")) << failed.out;
}

// History names each install by the button the window has for it, and
// marks a folder that is not there as failed as it marks any failure.
TEST_F(InstallerTest, HistoryNamesTheButtonsAndMarksEveryFailure) {
  Tree tree;
  tree.Source("5abc.txt", {"1 600000 20240205 12.5"});
  struct Case {
    std::vector<std::u16string> args;
    bool bad_orvane_folder;
    const char* shown;  // after the number and time
  };
  // The cases run one after another on the same tree, so their order matters. The first installs
  // one record for each program; the next two then find their day already there. The fourth
  // corrects the Orvane value after the source was changed, and the last two fail on a folder that
  // does not exist.
  const Case cases[] = {
      {{u"all"}, false, "  一键安装  新增 2 条记录（2 个记录文件）  日期：2024-02-05  源文件：5abc.txt、DZH_5abc.txt\n"},
      {{u"orvane"}, false, "  Orvane  新增 0 条记录（0 个记录文件）  源文件：5abc.txt  无改动\n"},
      {{u"dzh"}, false, "  大智慧  新增 0 条记录（0 个记录文件）  源文件：DZH_5abc.txt  无改动\n"},
      {{u"correct", u"orvane"}, false, "  改正  新增 0 条记录，改正 1 个数值（1 个记录文件）  源文件：5abc.txt\n"},
      {{u"all"}, true, "  一键安装  新增 0 条记录（0 个记录文件）  源文件：无  失败、无改动\n"},
      {{u"orvane"}, true, "  Orvane  新增 0 条记录（0 个记录文件）  源文件：无  失败、无改动\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.args[0]) + (c.bad_orvane_folder ? " with a typo in line 4" : ""));
    // Starts from the correct settings for each case, so the typo of one case does not reach the
    // next.
    FolderSettings folders = tree.settings;
    if (c.bad_orvane_folder) folders.OrvaneDir += u"x";
    tree.WriteLocation(folders);
    // Only the `correct` case has two arguments. Its source must now say 1.25 where 12.5 is
    // installed, or there would be nothing to correct.
    if (c.args.size() == 2) tree.Source("5abc.txt", {"1 600000 20240205 1.25"});
    std::vector<std::u16string> args = c.args;
    args.insert(args.end(), {u"--location", tree.Location()});
    // The exit code is not looked at, because the last two cases are meant to fail; what history
    // says of the run is the thing tested.
    Run(args);
    const std::string history = AfterRunLine(Run(u"history", tree).out);
    // The newest install stands first, so the first line belongs to the run just made.
    const std::string newest = history.substr(0, history.find('\n') + 1);
    // The fields are separated by two spaces. The inner find gives the end of the number and the
    // outer one, starting behind it, the end of the time; from there on the line can be compared
    // exactly.
    EXPECT_EQ(newest.substr(newest.find("  ", newest.find("  ") + 2)), c.shown) << history;
  }
}

TEST_F(InstallerTest, UsageErrorsGiveOneLineAndTheUsage) {
  const std::string usage = Run({u"--help"}).out;
  ASSERT_FALSE(usage.empty());
  struct Case {
    std::vector<std::u16string> args;
    const char* message;
  };
  const Case cases[] = {
      {{}, "缺少命令（orvane、dzh、all、check、show、undo、history、correct 或 table）"},
      {{u"correct"}, "correct 后面缺少 orvane、dzh 或 all"},
      {{u"orvane", u"--dry-run"}, "--dry-run 只用于 undo、correct 和 table"},
      {{u"correct", u"all", u"dzh"}, "只能给一个命令，多余的是 \"dzh\""},
      {{u"install"}, "未知的命令 \"install\""},
      {{u"ORVANE"}, "未知的命令 \"ORVANE\""},
      {{u"all", u"--force"}, "未知的选项 \"--force\""},
      {{u"orvane", u"--location"}, "--location 后面缺少位置文件的路径"},
      {{u"orvane", u"dzh"}, "只能给一个命令，多余的是 \"dzh\""},
      {{u"check", u"--location", u"a.ini", u"--location", u"b.ini"}, "--location 只能给一次"},
      {{u"show"}, "show 后面缺少记录文件（.dat）的路径"},
      {{u"show", u"a.dat", u"b.dat"}, "show 只能列出一个记录文件，多余的是 \"b.dat\""},
      {{u"all", u"--csv"}, "--csv 只能和 show 一起用"},
      {{u"all", u"--log"}, "--log 后面缺少日志文件的路径"},
      {{u"check", u"--log", u"a.txt", u"--log", u"b.txt"}, "--log 只能给一次"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ProgramRun run = Run(c.args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("velmora-install: ") + c.message + "\n" + usage);
  }
}


// show CODE names every entry it passes over with its reason, beside the
// files it lists, and also when it finds none: a folder with a record
// file's name, a signals_user_N that is a file, and, where the system
// makes links, a record file's link that loops.
TEST_F(InstallerTest, ShowACodeNamesWhatItPassesOver) {
  Tree tree;
  tree.Source("5abc.txt", {"1 600000 20170807 1.25"});
  ASSERT_EQ(Run(u"all", tree).exit_code, 0);
  tree.data.MakeFolder(std::string(kUser5) + "0_600000.dat");
  tree.data.WriteFile("orvane/t0002/signals/signals_user_8", "");
  namespace fs = std::filesystem;
  std::error_code no_link;
  fs::create_symlink("sz600000.dat", fs::path(tree.data.Path(kSelfData)) / "DZH_5abc/sz600000.dat",
                     no_link);
  // The paths as the lookup forms them, shown with this system's separator.
  const auto shown = [](const std::u16string& path) { return Utf8(PathForDisplay(path)); };
  const std::u16string signals = tree.settings.OrvaneDir + u"\\t0002\\signals\\";
  const std::string folder_line = "  跳过 Orvane signals_user_5 \"" +
                                  shown(signals + u"signals_user_5\\0_600000.dat") +
                                  "\"：不是普通文件，而是文件夹\n";
  const std::string file_line =
      "  跳过 Orvane \"" + shown(signals + u"signals_user_8") + "\"：不是文件夹，而是文件\n";
  const std::string loop_start =
      "  跳过 大智慧 DZH_5abc \"" +
      shown(tree.settings.DzhDir + u"\\userdata\\selfdata\\DZH_5abc\\sz600000.dat") + "\"：打不开（";

  const ProgramRun run = Run({u"show", u"600000", u"--location", tree.Location()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "的记录文件 2 个：\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "：1 条记录，最后日期 2017-08-07\n" + file_line + folder_line))
      << run.out;
  EXPECT_EQ(Contains(run.out, loop_start), !no_link) << run.out;

  // None found: the passed over go with the word that none was found.
  const ProgramRun none = Run({u"show", u"0_600000", u"--location", tree.Location()});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_TRUE(Contains(none.err, "没有找到股票 600000 的记录文件（找过 Orvane 的 1 个 signals_user_N "
                                 "文件夹和大智慧的 1 个数据系列）\n" +
                                     file_line + folder_line))
      << none.err;
  EXPECT_EQ(Contains(none.err, loop_start), !no_link) << none.err;
}

// A file or pipe gets the encoding of the system's other text: UTF-8
// natively, the ANSI code page on Windows (GBK here, as cmd's own lines in
// a scheduled task's log), where a character GBK cannot hold becomes "?".
TEST_F(InstallerTest, RedirectedOutputIsInTheSystemsEncoding) {
  Tree tree;
  struct Case {
    const char* name;
    std::vector<std::u16string> args;
    bool on_stderr;
    std::string utf8;  // a part of the output natively
    std::string gbk;   // the same part on Windows
  };
  const Case cases[] = {
      {"a usage error", {u"安装"}, true, "未知的命令 \"安装\"",
       "\xCE\xB4\xD6\xAA\xB5\xC4\xC3\xFC\xC1\xEE \"\xB0\xB2\xD7\xB0\""},
      {"a run's output", {u"history", u"--location", tree.Location()}, false, "还没有安装记录",
       "\xBB\xB9\xC3\xBB\xD3\xD0\xB0\xB2\xD7\xB0\xBC\xC7\xC2\xBC"},
      {"a character GBK cannot hold", {u"Bär"}, true, "\"B\xC3\xA4r\"", "\"B?r\""},
  };
  const bool gbk = testing::kRedirectedEncoding == testing::RedirectedEncoding::kGbk;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = Run(c.args);
    const std::string& bytes = c.on_stderr ? run.err_bytes : run.out_bytes;
    EXPECT_TRUE(Contains(bytes, gbk ? c.gbk : c.utf8)) << bytes;
    EXPECT_FALSE(Contains(bytes, gbk ? c.utf8 : c.gbk)) << bytes;
  }
}

// --log appends each run, both streams in the order written, to one UTF-8
// file that begins with the one byte-order mark, its lines ending as the
// system's text files do; the console shows the same as without it.
TEST_F(InstallerTest, ALogHoldsEveryRunAfterOneByteOrderMark) {
  struct Case {
    const char* name;
    bool empty_file_first;
  };
  const Case cases[] = {{"a new file", false}, {"an empty file", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree tree;
    tree.Source("5abc.txt", {"1 600000 20170807 1.25"});
    TestFolder logs;
    if (c.empty_file_first) logs.WriteFile("安装日志.txt", "");
    const std::u16string log = logs.Path("安装日志.txt");

    const ProgramRun check = Run({u"check", u"--location", tree.Location(), u"--log", log});
    const ProgramRun failed =
        Run({u"all", u"--location", tree.config.Path("nowhere.ini"), u"--log", log});
    EXPECT_EQ(check.exit_code, 0) << check.err;
    EXPECT_TRUE(Contains(check.out, "检查完毕")) << check.out;
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_TRUE(Contains(failed.err, Utf8(kLocationMissingText))) << failed.err;

    const std::string bytes = logs.ReadFile("安装日志.txt");
    ASSERT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), 0u) << bytes;
    EXPECT_EQ(bytes.find("\xEF\xBB\xBF", 3), std::string::npos) << bytes;
    EXPECT_EQ(Unix(bytes.substr(3)), check.out + failed.out + failed.err);
    EXPECT_EQ(Contains(bytes, "\r\n"), Contains(check.out_bytes, "\r\n")) << bytes;
  }
}

// A log that cannot be opened stops the run before it does anything, as a
// usage error does, naming the file and the system's reason.
TEST_F(InstallerTest, ALogThatCannotBeOpenedStopsTheRunAsAUsageError) {
  Tree tree;
  tree.Source("5abc.txt", {"1 600000 20170807 1.25"});
  TestFolder logs;
  logs.MakeFolder("日志");
  struct Case {
    const char* name;
    const char* log;
  };
  const Case cases[] = {{"in a folder that is not there", "没有的文件夹/安装日志.txt"},
                        {"a folder", "日志"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string log = logs.Path(c.log);
    const std::string reason = Utf8(os_->OpenOrCreateRecordFile(log).error.message);
    ASSERT_FALSE(reason.empty());
    const auto before = tree.data.Snapshot();
    const auto logs_before = logs.Snapshot();

    const ProgramRun run = Run({u"all", u"--location", tree.Location(), u"--log", log});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "velmora-install: 打不开日志文件 \"" + Utf8(log) + "\"：" + reason + "\n");
    EXPECT_EQ(tree.data.Snapshot(), before);
    EXPECT_EQ(logs.Snapshot(), logs_before);
  }
}

// What a terminal shows, as the console tests see it.
class TerminalConsole : public cli::Console {
 public:
  void Write(cli::Stream, std::u16string_view text) override { shown += text; }
  bool IsTerminal(cli::Stream) override { return true; }
  std::u16string_view FileLineEnd() override { return u"\r\n"; }
  std::u16string shown;
};

// On a terminal the progress line is drawn over and over with "\r": the
// terminal shows all of it, the log only the lines it ends with, and an
// unfinished last line is ended so the next run starts on its own.
TEST(LoggedConsoleTest, LogsTheLinesATerminalKeeps) {
  const std::unique_ptr<Os> os = MakeSystemOs();
  TestFolder folder;
  TerminalConsole terminal;
  const std::pair<cli::Stream, std::u16string> writes[] = {
      {cli::Stream::kOut, u"2027-01-02 18:30:00 velmora-install all\n"},
      {cli::Stream::kErr, u"\r正在安装：文件 1/2，每秒 0 行"},
      {cli::Stream::kErr, u"\r正在安装：文件 2/2，每秒 90 行"},
      {cli::Stream::kErr, u"\r                              \r"},
      {cli::Stream::kOut, u"Orvane: 数据安装完毕\n大智慧: "},
      {cli::Stream::kErr, u"没有导入的文件"},
  };
  std::u16string everything;
  {
    auto logged = cli::LoggedConsole::Open(*os, folder.Path("log.txt"), terminal);
    ASSERT_TRUE(logged.ok()) << Utf8(logged.error.message);
    for (const auto& [stream, text] : writes) {
      logged.value->Write(stream, text);
      everything += text;
    }
  }
  EXPECT_EQ(terminal.shown, everything);
  EXPECT_EQ(folder.ReadFile("log.txt"),
            "\xEF\xBB\xBF"
            "2027-01-02 18:30:00 velmora-install all\r\n"
            "Orvane: 数据安装完毕\r\n"
            "大智慧: 没有导入的文件\r\n");
}

}  // namespace
}  // namespace velmora
