// Load: the Orvane import run to its end on the two big shapes of work, a
// daily install of 20 source files of 5,000 stocks each into 10,000 record
// files that already hold years of days, and one source file of 5 million
// lines. Checked by counts and keys, never by time (bench/ measures that).
// Kept out of the unit tests for its size; scripts/test-faults.sh runs it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/unicode.h"
#include "install/import_commands.h"
#include "records/day_records.h"
#include "tests/support/test_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint64_t CountLines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  uint64_t lines = 0;
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) lines += buffer[static_cast<size_t>(i)] == '\n';
  }
  return lines;
}

// The day `n` days after 2000-01-01 as YYYYMMDD.
uint32_t DateAfter(int n) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int year = 2000, month = 1, day = 1;
  for (int i = 0; i < n; ++i) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int length = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (++day > length) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  return static_cast<uint32_t>(year * 10000 + month * 100 + day);
}

std::string OrvaneLine(int stock, uint32_t date, int value) {
  char line[48];
  std::snprintf(line, sizeof line, "%d %06d %u %d.%d\r\n", stock % 2, 600000 + stock, date,
                value / 10, value % 10);
  return line;
}

class Load : public ::testing::Test {
 protected:
  FolderSettings Folders() const {
    // The programs' own install folders, which an install requires.
    folder_.MakeFolder("orvane");
    folder_.MakeFolder("dzh");
    FolderSettings folders;
    folders.OrvaneDir = folder_.Path("orvane");
    folders.DzhDir = folder_.Path("dzh");
    folders.SourceDir = folder_.Path("src") + folder_.Root().back();
    return folders;
  }

  fs::path Native(const std::string& relative) const {
    return fs::path(folder_.Path(relative));
  }

  testing::TestFolder folder_;
  std::unique_ptr<Os> os_ = MakeSystemOs();
  ConversionSettings conversions_;
};

// 20 source files, 10 for each of signals_user_1 and signals_user_2, each
// one day for the same 5,000 stocks; every stock's file already holds 250
// days, and the first source file of each folder repeats the last of them.
TEST_F(Load, DailyInstallIntoTenThousandExistingFiles) {
  constexpr int kStocks = 5000;
  constexpr int kOldDays = 250;
  constexpr int kFilesPerFolder = 10;
  std::string old_records;
  for (int day = 0; day < kOldDays; ++day) {
    AppendEncodedDayRecord(DayRecord{DateAfter(day), 1.0f}, old_records);
  }
  for (const char* user : {"1", "2"}) {
    const std::string folder = std::string("orvane/t0002/signals/signals_user_") + user + "/";
    for (int stock = 0; stock < kStocks; ++stock) {
      char name[32];
      std::snprintf(name, sizeof name, "%d_%06d.dat", stock % 2, 600000 + stock);
      folder_.WriteFile(folder + name, old_records);
    }
    for (int file = 0; file < kFilesPerFolder; ++file) {
      const uint32_t date = DateAfter(kOldDays - 1 + file);  // file 0: a day already there
      std::string text;
      for (int stock = 0; stock < kStocks; ++stock) text += OrvaneLine(stock, date, file);
      folder_.WriteFile("src/" + std::string(user) + "d" + std::to_string(file) + ".txt", text);
    }
  }

  const CommandResult result = RunOrvaneImport(Folders(), conversions_, *os_);
  ASSERT_EQ(result.outcome, CommandOutcome::kInstalled) << Utf16ToUtf8(result.error.message);

  size_t files = 0;
  for (const char* user : {"1", "2"}) {
    for (const auto& entry :
         fs::directory_iterator(Native(std::string("orvane/t0002/signals/signals_user_") + user))) {
      SCOPED_TRACE(entry.path().string());
      const std::string bytes = ReadAll(entry.path());
      ASSERT_EQ(bytes.size(), (kOldDays + kFilesPerFolder - 1) * kDayRecordSize);
      ASSERT_EQ(bytes.compare(0, old_records.size(), old_records), 0);
      const std::vector<uint32_t> keys = RecordKeys(bytes);
      ASSERT_EQ(std::set<uint32_t>(keys.begin(), keys.end()).size(), keys.size());
      ++files;
    }
  }
  EXPECT_EQ(files, 2u * kStocks);
  for (int file = 0; file < kFilesPerFolder; ++file) {
    EXPECT_EQ(CountLines(Native("src/DZH_1d" + std::to_string(file) + ".txt")),
              static_cast<uint64_t>(kStocks));
  }
}

// 2,500 days of 2,000 stocks in one file, day by day as a market-wide
// export lists them: every stock's file gets its 2,500 days in order.
TEST_F(Load, OneSourceFileOfFiveMillionLines) {
  constexpr int kStocks = 2000;
  constexpr int kDays = 2500;
  {
    const fs::path source = Native("src/3backfill.txt");
    fs::create_directories(source.parent_path());
    std::ofstream out(source, std::ios::binary);
    std::string chunk;
    for (int day = 0; day < kDays; ++day) {
      const uint32_t date = DateAfter(day);
      for (int stock = 0; stock < kStocks; ++stock) chunk += OrvaneLine(stock, date, day % 1000);
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      chunk.clear();
    }
    ASSERT_TRUE(out.good());
  }

  const CommandResult result = RunOrvaneImport(Folders(), conversions_, *os_);
  ASSERT_EQ(result.outcome, CommandOutcome::kInstalled) << Utf16ToUtf8(result.error.message);

  size_t files = 0;
  uint64_t records = 0;
  for (const auto& entry : fs::directory_iterator(Native("orvane/t0002/signals/signals_user_3"))) {
    SCOPED_TRACE(entry.path().string());
    const std::string bytes = ReadAll(entry.path());
    ASSERT_EQ(bytes.size(), kDays * kDayRecordSize);
    const std::vector<uint32_t> keys = RecordKeys(bytes);
    for (size_t i = 1; i < keys.size(); ++i) ASSERT_LT(keys[i - 1], keys[i]);
    ++files;
    records += keys.size();
  }
  EXPECT_EQ(files, static_cast<size_t>(kStocks));
  EXPECT_EQ(records, static_cast<uint64_t>(kStocks) * kDays);
  EXPECT_EQ(CountLines(Native("src/DZH_3backfill.txt")), static_cast<uint64_t>(kStocks) * kDays);
}

}  // namespace
}  // namespace velmora
