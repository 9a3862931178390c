// Runs a fuzz target over files and folders of inputs, so ordinary builds exercise the targets.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// A target file defines this symbol, so the target linked with this main decides what is run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
// Reads the whole input into memory first. A target that finds a broken rule aborts the process,
// so `count` covers only inputs that came back.
void runFile(const std::filesystem::path& p, int& count) {
  std::ifstream in(p, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  ++count;
}
}  // namespace

int main(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path p = argv[i];
    if (std::filesystem::is_directory(p)) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(p))
        if (e.is_regular_file()) runFile(e.path(), count);
    } else if (std::filesystem::is_regular_file(p)) {
      runFile(p, count);
    } else {
      std::fprintf(stderr, "no input '%s'\n", argv[i]);
      return 1;
    }
  }
  std::printf("ran %d inputs\n", count);
  // A run that met no input fails, so an empty folder cannot pass for a good run.
  return count > 0 ? 0 : 1;
}
