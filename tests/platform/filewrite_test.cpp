// Writing files that must never be half there or written over.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/core/FileWrite.h"

namespace fs = std::filesystem;

namespace {

// Saves through writeNewFile into a scratch folder and then reads the folder back, checking both
// the bytes of the files and the list of names. The first test covers how a free name is chosen,
// the second a folder that cannot be made.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  // Directory order is unspecified, so the names are sorted to compare. '-' sorts before '.',
  // which puts "take-2.wav" ahead of "take.wav".
  std::sort(out.begin(), out.end());
  return out;
}

class FileWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("mimicat-write-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

}  // namespace

TEST_F(FileWriteTest, NewFilesTakeTheNextFreeNameAndNeverReplaceOne) {
  const fs::path kept = dir / "rec";
  std::string error;
  // The folder is made on the first save.
  EXPECT_EQ(eng::writeNewFile(kept, "take", ".wav", "one", error), kept / "take.wav") << error;
  EXPECT_EQ(eng::writeNewFile(kept, "take", ".wav", "two", error), kept / "take-2.wav") << error;
  // This file was not made by writeNewFile, so the next save must skip a name it never handed out
  // itself.
  std::ofstream(kept / "take-3.wav") << "someone else's";
  EXPECT_EQ(eng::writeNewFile(kept, "take", ".wav", "four", error), kept / "take-4.wav") << error;
  EXPECT_EQ(slurp(kept / "take.wav"), "one");
  EXPECT_EQ(slurp(kept / "take-2.wav"), "two");
  EXPECT_EQ(slurp(kept / "take-3.wav"), "someone else's");
  EXPECT_EQ(slurp(kept / "take-4.wav"), "four");
  // No temporary file is left beside them.
  EXPECT_EQ(names(kept), (std::vector<std::string>{"take-2.wav", "take-3.wav", "take-4.wav", "take.wav"}));
}

TEST_F(FileWriteTest, AFolderThatCannotBeMadeIsAClearErrorAndNoFile) {
  std::ofstream(dir / "plain") << "a file, not a folder";
  std::string error;
  // A plain file stands where the parent folder should be. The empty path reports the failure, and
  // the error has to name the folder.
  EXPECT_TRUE(eng::writeNewFile(dir / "plain" / "rec", "take", ".wav", "bytes", error).empty());
  EXPECT_NE(error.find((dir / "plain" / "rec").string()), std::string::npos) << error;
  EXPECT_EQ(names(dir), std::vector<std::string>{"plain"});
}
