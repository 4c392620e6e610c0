// Which source file names the imports may build paths from, and the check
// that every path they build stays inside its configured folder.
//
// A source file's name becomes part of three paths: the text copy
// SourceDir + "DZH_" + name, the DZH series folder named after it, and the
// source path itself. On POSIX a name may hold a "\" (a separator to the
// engine, which spells paths the Windows way), so "..\..\x.txt" would write
// outside every configured folder; "..txt" and "...txt" would make the
// series folder "." or "..". Such names are refused at their file, before
// anything is created for it.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Why `name` (as listed) cannot be installed, or empty when it can: a path
// separator of either kind, a series name of "." or "..", or bytes that are
// not text (see DirEntry::name). The message names the file as ShownName
// gives it and says that it was not installed.
std::u16string SourceNameRefusal(std::u16string_view name);

// `name` fit to show: every unpaired surrogate U+DC80..U+DCFF, which stands
// for a name byte that is not UTF-8, as "\x" and two hexadecimal digits; any
// other unpaired surrogate as "\u" and four.
std::u16string ShownName(std::u16string_view name);

// True when `path` begins with `folder` and what follows holds no "." or
// ".." part, so that it names `folder` itself or something below it.
bool IsInsideFolder(std::u16string_view folder, std::u16string_view path);

}  // namespace velmora
