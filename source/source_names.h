// Which source file names the imports may build paths from, and the check
// that every path they build stays inside its configured folder.
//
// A source file's name becomes part of three paths: the text copy
// SourceDir + "DZH_" + name, the DZH series folder named after it, and the
// source path itself. On POSIX a name may hold a "\" (a separator to the
// engine, which spells paths the Windows way), so "..\..\x.txt" would write
// outside every configured folder; "..txt" and "...txt" would make the
// series folder "." or "..". A name may also hold a line end or a tab
// (POSIX allows any byte but "/" and NUL), which would break the one-line
// records that name the file. Such names are refused at their file, before
// anything is created for it.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Why `name` (as listed) cannot be installed, or empty when it can: bytes
// that are not text (see DirEntry::name), a control character (U+0000 to
// U+001F, U+007F), a path separator of either kind, or a series name of "."
// or "..". The message names the file as ShownName gives it and says that
// it was not installed.
std::u16string SourceNameRefusal(std::u16string_view name);

// `name` fit to show on one line: every unpaired surrogate U+DC80..U+DCFF,
// which stands for a name byte that is not UTF-8, as "\x" and two
// hexadecimal digits; any other unpaired surrogate as "\u" and four; a line
// feed, carriage return and tab as "\n", "\r" and "\t", any other control
// character as "\x" and its two digits (the byte it is). A name the imports
// take is shown as it is.
std::u16string ShownName(std::u16string_view name);

// A field or line of a source file fit to quote on one line, as its text
// stands: a tab as "<Tab>", any other control character as "?".
std::u16string ShownField(std::u16string_view field);

// True when `path` begins with `folder` and what follows holds no "." or
// ".." part, so that it names `folder` itself or something below it.
bool IsInsideFolder(std::u16string_view folder, std::u16string_view path);

// A path as the system compares it: one kind of separator ("\\") and, on a
// system that ignores letter case, ASCII letters in lower case.
std::u16string ComparablePath(std::u16string_view path, bool fold_case);
// The same for a folder, without its trailing separators (a lone "\\"
// stays).
std::u16string ComparableFolder(std::u16string_view folder, bool fold_case);

}  // namespace velmora
