// Replays a fuzz target's committed corpus: every file of the folders (and
// every file) named on the command line goes once through the target's
// entry point. The normal builds run this as a test, natively, under Wine
// and with sanitizers, so that every input the fuzzers ever found stays
// fixed without libFuzzer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

// The files to replay; an entry that is no plain file (a name Windows
// keeps for a device, such as NUL) is an error, not silently skipped.
std::vector<fs::path> Inputs(const fs::path& named, bool& ok) {
  std::vector<fs::path> inputs;
  std::error_code error;
  if (fs::is_directory(named, error)) {
    for (const auto& entry : fs::directory_iterator(named)) {
      if (entry.is_regular_file()) {
        inputs.push_back(entry.path());
      } else {
        std::fprintf(stderr, "not a file: %s\n", entry.path().string().c_str());
        ok = false;
      }
    }
    std::sort(inputs.begin(), inputs.end());
  } else if (fs::is_regular_file(named, error)) {
    inputs.push_back(named);
  }
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  size_t replayed = 0;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    const std::vector<fs::path> inputs = Inputs(argv[i], ok);
    if (inputs.empty()) {
      std::fprintf(stderr, "no inputs in %s\n", argv[i]);
      return 1;
    }
    for (const fs::path& input : inputs) {
      std::ifstream in(input, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.eof() && in.fail()) {
        std::fprintf(stderr, "cannot read %s\n", input.string().c_str());
        return 1;
      }
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++replayed;
    }
  }
  std::printf("replayed %zu inputs\n", replayed);
  return ok && replayed > 0 ? 0 : 1;
}
