// Reading outside input: bounded file reads, nesting limits, short quotes, asset names.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "platform/core/AssetPath.h"
#include "platform/core/FileRead.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Checks how outside input is taken in, using real files, pipes and links in a temporary folder
// that is made fresh before a test and deleted after it. The helpers create a file or a nested
// text, and the test hands it to readFile, parseJson, jsonExcerpt or assetPath. Refusals come back
// as false or an empty path plus a message in a string argument, so both the result and the exact
// wording are compared.
class FileReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of one another's folder.
    dir = fs::temp_directory_path() / ("mimicat-read-" + std::to_string(::getpid()));
    // Leftovers of an earlier run under the same id must go, because mkfifo and create_symlink
    // fail on a name that exists.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path write(const std::string& name, const std::string& bytes) const {
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the path is returned.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
  }
  fs::path dir;
};

// Brackets opened and closed in equal number: a depth of 3 gives [[[]]].
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

TEST_F(FileReadTest, OnlyRegularFilesWithinTheirKindsLimitAreRead) {
  const std::uintmax_t limit = sizeLimit(FileKind::Mixer);
  // A file of exactly the limit still passes; one byte more is refused below. Spaces will do, as
  // readFile does not parse.
  const fs::path full = write("full.json", std::string(limit, ' '));
  std::string text, error;
  ASSERT_TRUE(readFile(full, FileKind::Mixer, text, error)) << error;
  EXPECT_EQ(text.size(), limit);

  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  struct Case {
    fs::path path;
    std::string why;
  };
  const Case cases[] = {
      {write("over.json", std::string(limit + 1, ' ')), "is larger than " + std::to_string(limit) + " bytes"},
      {dir, "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {dir / "pipe", "is not a regular file"},  // opening it would wait for a writer
      {dir / "missing.json", "cannot read the file"},
  };
  for (const Case& c : cases) {
    // Old content shows that a failed read empties the text instead of leaving what an earlier
    // read put there.
    text = "stale";
    EXPECT_FALSE(readFile(c.path, FileKind::Mixer, text, error)) << c.path;
    EXPECT_EQ(error, c.path.string() + ": " + c.why);
    EXPECT_TRUE(text.empty());
  }
}

TEST_F(FileReadTest, AnInputScriptMayComeThroughAPipe) {
  const fs::path pipe = dir / "script";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Opening a pipe for writing blocks until someone opens it for reading, so the writer needs its
  // own thread while readFile runs on this one.
  std::thread writer([&] { std::ofstream(pipe) << "1 key A down\n"; });
  std::string text, error;
  EXPECT_TRUE(readFile(pipe, FileKind::Script, text, error)) << error;
  writer.join();
  EXPECT_EQ(text, "1 key A down\n");
}

TEST_F(FileReadTest, NestingPastTheLimitIsRefusedWithItsLine) {
  Json doc;
  std::string error;
  EXPECT_TRUE(parseJson(nested(kMaxJsonDepth), "ok.json", doc, error)) << error;

  // Brackets in strings and comments are not nesting.
  const std::string quiet = "// [[[[\n{\"a\": \"" + std::string(100, '[') + "\" /* {{{{ */, \"b\": " +
                            nested(kMaxJsonDepth - 1) + "}";
  // The outer object takes one level, so the list under "b" may use kMaxJsonDepth - 1 and land
  // exactly on the limit.
  EXPECT_TRUE(parseJson(quiet, "quiet.json", doc, error)) << error;

  EXPECT_FALSE(parseJson("{\"a\":\n\n" + nested(kMaxJsonDepth), "deep.json", doc, error));
  EXPECT_EQ(error, "deep.json:3: lists and objects nested too deep (more than 64 levels)");

  const std::string scene = R"({"templates":{},"objects":[)" + nested(50000) + "]}";
  EXPECT_FALSE(parseJson(scene, "huge.json", doc, error));
  EXPECT_EQ(error.rfind("huge.json:1: ", 0), 0u) << error;

  // A syntax error quotes the token it stopped in, which may be most of the file.
  EXPECT_FALSE(parseJson("[\"" + std::string(100000, 'x'), "open.json", doc, error));
  EXPECT_EQ(error.rfind("open.json: syntax error: ", 0), 0u) << error.substr(0, 100);
  // The unclosed string has 100000 characters, so this bound fails if the whole token is quoted.
  EXPECT_LT(error.size(), 300u);
}

TEST_F(FileReadTest, ExcerptsAreDumpsCutShort) {
  for (const char* text : {R"([1,2.5,"x"])", R"({"a":{"b":[true,null]}})", R"("caf\u00e9")"}) {
    const Json j = Json::parse(text);
    EXPECT_EQ(jsonExcerpt(j), j.dump()) << text;
  }
  Json big = Json::array();
  for (int i = 0; i < 10000; ++i) big.push_back(i);
  const std::string cut = jsonExcerpt(big);
  EXPECT_EQ(cut.rfind("[0,1,2,3,", 0), 0u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  EXPECT_LT(cut.size(), 80u);
  EXPECT_LT(jsonExcerpt(Json(std::string(100000, 'x'))).size(), 80u);
  // 64 nested lists dump to 128 characters, so depth alone is enough to need a cut.
  EXPECT_LT(jsonExcerpt(Json::parse(nested(kMaxJsonDepth))).size(), 80u);
}

TEST_F(FileReadTest, AssetNamesStayInsideTheirFolder) {
  fs::create_directories(dir / "sprites" / "cat");
  const fs::path sprites = dir / "sprites";
  std::string why;
  EXPECT_EQ(assetPath(sprites, "cat/happy.svg", why), sprites / "cat/happy.svg") << why;
  // Neither file exists yet: a name is judged by where it leads, and a ".." that stays inside is
  // folded away.
  EXPECT_EQ(assetPath(sprites, "cat/../bowl.svg", why), sprites / "bowl.svg") << why;

  write("outside.svg", "<svg/>");
  fs::create_symlink(dir / "outside.svg", sprites / "link.svg");
  // This link points at the parent of sprites, so names below it look local but lead outside.
  fs::create_directory_symlink(dir, sprites / "up");
  struct Case {
    std::string name, why;
  };
  const Case refused[] = {
      {"../x.svg", "leads out of its folder"},
      {"/etc/passwd", "is an absolute path"},
      {"a/../../x", "leads out of its folder"},
      {"link.svg", "leads out of its folder through a link"},
      {"up/outside.svg", "leads out of its folder through a link"},
      {"", "is empty"},
      {"up/missing/x.svg", "leads out of its folder through a link"},
  };
  // The last case has no file behind it, yet the link on the way must still be noticed.
  for (const Case& c : refused) {
    EXPECT_TRUE(assetPath(sprites, c.name, why).empty()) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
  // A link that stays inside is followed; so is a folder reached through a link of its own.
  write("sprites/cat/bowl.svg", "<svg/>");
  fs::create_symlink(sprites / "cat", sprites / "kitten");
  // The returned path keeps the link's name, kitten, and not the folder it resolves to.
  EXPECT_EQ(assetPath(sprites, "kitten/bowl.svg", why), sprites / "kitten/bowl.svg") << why;
  EXPECT_EQ(assetPath(sprites, "kitten/none.svg", why), sprites / "kitten/none.svg") << why;
  fs::create_directory_symlink(sprites, dir / "linked");
  EXPECT_EQ(assetPath(dir / "linked", "cat/bowl.svg", why), dir / "linked/cat/bowl.svg") << why;
  // Reaching the root through a link does not loosen the check on links below it.
  EXPECT_TRUE(assetPath(dir / "linked", "up/outside.svg", why).empty());
}
