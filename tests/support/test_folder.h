// A fresh temporary folder per test, with small helpers to lay out files
// and read back what the engine wrote. Standard C++ only (std::filesystem),
// so the same tests run natively and under Wine.
#pragma once

#include <map>
#include <string>

namespace velmora::testing {

class TestFolder {
 public:
  TestFolder();
  ~TestFolder();  // removes the folder and everything below it
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // The folder as the engine spells paths (UTF-16), with a trailing
  // separator, and `relative` (with "/" between parts) below it.
  std::u16string Root() const;
  std::u16string Path(const std::string& relative) const;

  // `relative` uses "/" between parts and is UTF-8.
  void WriteFile(const std::string& relative, const std::string& bytes) const;
  std::string ReadFile(const std::string& relative) const;
  // Appends as another program that takes no lock would; false when the
  // system kept it out (a file held without sharing, on Windows).
  bool AppendToFile(const std::string& relative, const std::string& bytes) const;
  bool Exists(const std::string& relative) const;
  bool IsDirectory(const std::string& relative) const;
  void MakeFolder(const std::string& relative) const;
  // Makes `relative` a link to the folder `target` (both below the folder);
  // false, with the system's reason in `why`, where the system does not
  // make such links (Wine, a Windows user without the right).
  bool MakeFolderLink(const std::string& relative, const std::string& target,
                      std::string& why) const;
  // Makes `relative` a link to the file `target` (both below the folder),
  // as MakeFolderLink does for a folder.
  bool MakeFileLink(const std::string& relative, const std::string& target, std::string& why) const;
  void Remove(const std::string& relative) const;

  // Every file below the folder (relative UTF-8 path with "/" -> bytes) and
  // every folder (path + "/" -> ""), for comparing whole trees.
  std::map<std::string, std::string> Snapshot() const;

 private:
  std::string root_utf8_;  // native path, no trailing separator
};

}  // namespace velmora::testing
