// The location file "股软位置.ini" beside the executable, and the three
// folder settings read from its lines 4, 6 and 8.
//
// The file is a list of lines, not a sectioned ini file. It is read once at
// start-up; the window shows its lines and the imports use the settings.
// Nothing here shows UI: the caller turns the result into the message box.
#pragma once

#include <string>
#include <vector>

#include "os/os.h"

namespace velmora {

// Which folder a setting names; each is one line of the location file.
enum class FolderSetting {
  kOrvaneDir,  // line 4
  kDzhDir,     // line 6
  kSourceDir,  // line 8
};

// The line of the location file, from 1, that holds `setting`.
int LocationLineNumber(FolderSetting setting);

// Where the two charting programs and the source text files are. Empty until
// the location file has been read.
// The location file that folder settings were read from, so that a
// message can name it and its lines.
struct SettingsOrigin {
  std::u16string path;    // empty when the settings were not read from a file
  bool found = false;     // the file exists
  size_t line_count = 0;  // its lines, once read
};

struct FolderSettings {
  std::u16string OrvaneDir;  // line 4
  std::u16string DzhDir;     // line 6
  std::u16string SourceDir;  // line 8, normally with its trailing backslash
  SettingsOrigin origin = {};

  const std::u16string& operator[](FolderSetting setting) const;
  std::u16string& operator[](FolderSetting setting);
};

enum class LocationStatus {
  kRead,     // `lines` and `settings` are set
  kMissing,  // no file at the path (a folder of that name does not count)
  kFailed,   // `error` holds the message; settings read before it are kept
};

struct LocationFile {
  LocationStatus status = LocationStatus::kMissing;
  std::u16string path;
  std::vector<std::u16string> lines;  // every line, untrimmed, in file order
  FolderSettings settings;
  Error error;  // kFailed: "List index out of bounds (5)", "Cannot open file ..."
};

// Reads the location file at `path`.
LocationFile ReadLocationFileAt(Os& os, const std::u16string& path);

// The path of "股软位置.ini" in the folder of the running executable.
std::u16string LocationFilePath(Os& os);

// Reads the location file at LocationFilePath.
LocationFile ReadLocationFile(Os& os);

// Decodes the file's bytes: by a byte-order mark (UTF-8, UTF-16 LE, UTF-16
// BE), else as UTF-8 when the bytes are valid UTF-8 with at least one byte
// above 7F, else in the ANSI code page.
std::u16string DecodeLocationText(Os& os, std::string_view bytes);

// Splits text into lines: CR LF, LF and a lone CR each end a line; a final
// line end adds no empty line; a NUL ends the text.
std::vector<std::u16string> SplitLocationLines(std::u16string_view text);

}  // namespace velmora
