// The console of velmora-install on Linux: UTF-8 on both streams, and the
// program entry, which reads its arguments as UTF-8.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "cli/console.h"
#include "cli/installer.h"

namespace velmora::cli {
namespace {

class PosixConsole : public Console {
 public:
  void Write(Stream stream, std::u16string_view text) override {
    std::FILE* file = FileOf(stream);
    const std::string bytes = Utf16ToUtf8(text);
    // A console that cannot be written to has no one to tell.
    static_cast<void>(std::fwrite(bytes.data(), 1, bytes.size(), file));
    static_cast<void>(std::fflush(file));
  }

  bool IsTerminal(Stream stream) override { return ::isatty(::fileno(FileOf(stream))) == 1; }

  std::u16string_view FileLineEnd() override { return u"\n"; }

 private:
  static std::FILE* FileOf(Stream stream) { return stream == Stream::kOut ? stdout : stderr; }
};

}  // namespace
}  // namespace velmora::cli

int main(int argc, char** argv) {
  std::vector<std::u16string> args;
  for (int i = 1; i < argc; ++i) args.push_back(velmora::Utf8ToUtf16(argv[i]));
  velmora::cli::PosixConsole console;
  const std::unique_ptr<velmora::Os> os = velmora::MakeSystemOs();
  return velmora::cli::RunInstaller(args, *os, console);
}
