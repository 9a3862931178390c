// The layer check: the tree as it stands passes, each kind of wrong-way include or link, made in a
// copy of the tree, fails it with a line that names what is wrong, and an include on its way out
// is let through only while the rules name it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class LayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / ("layers_test_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(dir);
    // The tree's C++ files and rules (build trees and hidden folders left out), and its graph.
    const fs::path src = MIMICAT_SOURCE_DIR;
    for (auto it = fs::recursive_directory_iterator(src); it != fs::recursive_directory_iterator(); ++it) {
      const fs::path rel = fs::relative(it->path(), src);
      const std::string first = rel.begin()->string();
      if (first.rfind("build", 0) == 0 || first[0] == '.' || it->is_symlink()) {
        if (it->is_directory()) it.disable_recursion_pending();
        continue;
      }
      const std::string ext = it->path().extension().string();
      if (it->is_regular_file() && (ext == ".h" || ext == ".cpp")) {
        fs::create_directories((dir / rel).parent_path());
        fs::copy_file(it->path(), dir / rel);
      }
    }
    fs::copy_file(src / "layers.rules", dir / "layers.rules");
    fs::copy_file(MIMICAT_LAYER_GRAPH, dir / "graph.txt");
  }
  void TearDown() override { fs::remove_all(dir); }

  /// Runs the check on the copy; its exit code, its errors in `err`.
  int check(std::string& err) const {
    const std::string cmd = std::string(MIMICAT_PYTHON) + " " + MIMICAT_LAYER_CHECK + " " + dir.string() +
                            " --graph " + (dir / "graph.txt").string() + " 2>" + (dir / "err.txt").string();
    const int status = std::system(cmd.c_str());
    std::ifstream in(dir / "err.txt");
    std::stringstream text;
    text << in.rdbuf();
    err = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string read(const std::string& rel) const {
    std::ifstream in(dir / rel);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void write(const std::string& rel, const std::string& text) const {
    fs::create_directories((dir / rel).parent_path());
    std::ofstream(dir / rel) << text;
  }
  void replace(const std::string& rel, const std::string& from, const std::string& to) const {
    std::string text = read(rel);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << rel;
    write(rel, text.replace(at, from.size(), to));
  }

  fs::path dir;
};

TEST_F(LayersTest, TheTreePassesAndEachWrongWayIncludeOrLinkFailsIt) {
  std::string err;
  ASSERT_EQ(check(err), 0) << "the tree as it stands: " << err;
  struct Case {
    std::string what;
    std::string file, from, to;  // the edit: `from` in `file` becomes `to` (empty `from`: append)
    std::string want;            // in the error output
  };
  const Case cases[] = {
      {"the engine's core reaching up into the renderer", "platform/core/Engine.cpp", "",
       "#include \"platform/render/Camera.h\"\n",
       "wrong-way include: platform/core may not include platform/render/Camera.h"},
      {"a mini-game reaching into another", "bounce/Player.cpp", "", "#include \"jumper/Level.h\"\n",
       "wrong-way include: bounce may not include jumper/Level.h"},
      {"game code including SDL itself", "pet/Bathroom.cpp", "", "#include <SDL.h>\n",
       "pet may not include <SDL.h>"},
      {"a library including what it does not link", "app/Cli.cpp", "",
       "#include \"platform/render/Painter.h\"\n",
       "platform/render/Painter.h belongs to mimicat_render, which mimicat_cli does not link"},
      {"the core linking the renderer", "graph.txt", "glm::glm;mimicat_warnings",
       "glm::glm;mimicat_warnings;mimicat_render",
       "mimicat_core links mimicat_render, which platform/core may not use"},
      {"a folder without a rule", "extra/New.cpp", "", "int x;\n", "no rule in layers.rules covers extra"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool existed = fs::exists(dir / c.file);
    const std::string before = read(c.file);
    if (c.from.empty())
      write(c.file, before + c.to);
    else
      ASSERT_NO_FATAL_FAILURE(replace(c.file, c.from, c.to));
    EXPECT_EQ(check(err), 1);
    EXPECT_NE(err.find(c.want), std::string::npos) << err;
    if (existed)
      write(c.file, before);
    else
      fs::remove(dir / c.file);
  }
}

TEST_F(LayersTest, AnIncludeOnItsWayOutPassesWhileItIsNamedAndTheNameMustGoWithIt) {
  // A mini-game still reaching into the house's rooms, and linking them for it.
  const std::string include = "#include \"pet/Petting.h\"\n";
  write("bounce/Player.cpp", read("bounce/Player.cpp") + include);
  write("layers.rules", read("layers.rules") + "to go: bounce/Player.cpp -> pet/Petting.h\n");
  ASSERT_NO_FATAL_FAILURE(
      replace("graph.txt", "bounce/UIManager.cpp\tmimicat_house", "bounce/UIManager.cpp\tmimicat_pet;mimicat_house"));
  std::string err;
  EXPECT_EQ(check(err), 0) << err;
  ASSERT_NO_FATAL_FAILURE(replace("bounce/Player.cpp", include, ""));
  EXPECT_EQ(check(err), 1);
  EXPECT_NE(err.find("bounce/Player.cpp no longer includes pet/Petting.h; remove this exception"), std::string::npos)
      << err;
}

}  // namespace
