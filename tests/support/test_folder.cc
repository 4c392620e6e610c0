/*
 * Keeps one uniquely named folder below the system's temporary folder for the life of a TestFolder
 * and does file work relative to it. Names come in as UTF-8 and pass through FromUtf8 before they
 * reach the file system. Laying out and reading files throws on failure, while appending and
 * making links report it to the caller, since a test may expect those to be refused.
 */
#include "tests/support/test_folder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "base/unicode.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

// Goes through UTF-16 because a path built from a plain narrow string is read in the system's code
// page on Windows, which would garble Chinese names.
fs::path FromUtf8(const std::string& utf8) {
  const std::u16string wide = Utf8ToUtf16(utf8);
  return fs::path(std::u16string(wide));
}

std::string ToUtf8(const fs::path& path) {
  return Utf16ToUtf8(path.u16string());
}

}  // namespace

TestFolder::TestFolder() {
  // The counter keeps folders of one process apart even if the random number repeats; the random
  // number keeps processes running side by side apart.
  static std::atomic<int> counter{0};
  std::random_device random;
  std::ostringstream name;
  name << "velmora-test-" << random() << "-" << counter++;
  const fs::path root = fs::temp_directory_path() / name.str();
  fs::create_directories(root);
  root_utf8_ = ToUtf8(root);
}

TestFolder::~TestFolder() {
  // With an error code remove_all reports failure instead of throwing, which a destructor must not
  // do; a folder that cannot be removed is left behind.
  std::error_code ignored;
  fs::remove_all(FromUtf8(root_utf8_), ignored);
}

std::u16string TestFolder::Root() const {
  return Utf8ToUtf16(root_utf8_) +
         static_cast<char16_t>(fs::path::preferred_separator);
}

std::u16string TestFolder::Path(const std::string& relative) const {
  // make_preferred turns "/" into the system's own separator, so the result can be compared with
  // paths the engine builds.
  return (FromUtf8(root_utf8_) / FromUtf8(relative)).make_preferred().u16string();
}

// Makes missing parent folders and replaces a file that is already there.
void TestFolder::WriteFile(const std::string& relative, const std::string& bytes) const {
  const fs::path path = FromUtf8(root_utf8_) / FromUtf8(relative);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write test file " + relative);
}

std::string TestFolder::ReadFile(const std::string& relative) const {
  std::ifstream in(FromUtf8(root_utf8_) / FromUtf8(relative), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read test file " + relative);
  std::ostringstream content;
  // For an empty file this sets the fail bit of content, as nothing was inserted; str() still
  // returns the empty string.
  content << in.rdbuf();
  return content.str();
}

bool TestFolder::AppendToFile(const std::string& relative, const std::string& bytes) const {
  std::ofstream out(FromUtf8(root_utf8_) / FromUtf8(relative), std::ios::binary | std::ios::app);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Pushes the bytes out to the system before the state is tested, so a refused write is seen here
  // and not lost when the stream closes.
  out.flush();
  return static_cast<bool>(out);
}

bool TestFolder::Exists(const std::string& relative) const {
  return fs::exists(FromUtf8(root_utf8_) / FromUtf8(relative));
}

bool TestFolder::IsDirectory(const std::string& relative) const {
  return fs::is_directory(FromUtf8(root_utf8_) / FromUtf8(relative));
}

void TestFolder::MakeFolder(const std::string& relative) const {
  fs::create_directories(FromUtf8(root_utf8_) / FromUtf8(relative));
}

bool TestFolder::MakeFolderLink(const std::string& relative, const std::string& target,
                                std::string& why) const {
  std::error_code error;
  // The target is given as a full path; a relative one would be resolved from the link's own
  // folder.
  fs::create_directory_symlink(FromUtf8(root_utf8_) / FromUtf8(target),
                               FromUtf8(root_utf8_) / FromUtf8(relative), error);
  why = error.message();
  return !error;
}

bool TestFolder::MakeFileLink(const std::string& relative, const std::string& target,
                              std::string& why) const {
  std::error_code error;
  fs::create_symlink(FromUtf8(root_utf8_) / FromUtf8(target), FromUtf8(root_utf8_) / FromUtf8(relative),
                     error);
  why = error.message();
  return !error;
}

// Takes a whole folder tree as well as a file, and a missing path is no error.
void TestFolder::Remove(const std::string& relative) const {
  fs::remove_all(FromUtf8(root_utf8_) / FromUtf8(relative));
}

std::map<std::string, std::string> TestFolder::Snapshot() const {
  std::map<std::string, std::string> tree;
  const fs::path root = FromUtf8(root_utf8_);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string relative = ToUtf8(fs::relative(entry.path(), root).generic_u16string());
    if (entry.is_directory()) {
      // The trailing "/" keeps an empty folder distinct from an empty file of the same name, as
      // both map to "".
      tree[relative + "/"] = "";
    } else {
      // A file that cannot be opened makes ReadFile throw, so it does not silently drop out of the
      // comparison.
      tree[relative] = ReadFile(relative);
    }
  }
  return tree;
}

}  // namespace velmora::testing
