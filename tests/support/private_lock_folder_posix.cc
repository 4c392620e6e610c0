// Every native test program keeps its locks to itself: XDG_RUNTIME_DIR
// names a fresh folder of the user's for the run, so the tests neither need
// nor fill the user's own lock folder (~/.cache/velmora) and also pass for a
// user without a home of their own (nobody). The programs the tests start
// inherit it and so meet the same locks; the tests of the lock folder set
// their own.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace velmora::testing {
namespace {

class PrivateLockFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
    std::string folder = (std::filesystem::temp_directory_path() / "velmora-locks-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) return;  // the user's own lock folder, then
    folder_ = folder;
    ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }

  void TearDown() override {
    if (folder_.empty()) return;
    if (old_) {
      ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::optional<std::string> old_;
  std::string folder_;  // mkdtemp's, mode 0700
};

::testing::Environment* const kPrivateLockFolder =
    ::testing::AddGlobalTestEnvironment(new PrivateLockFolder);

}  // namespace
}  // namespace velmora::testing
