// The settings panel through the real binary, as a player and a bot use it: the language found,
// chosen, stored and asked for; the volumes; the panel's keys; a fresh start keeping them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "tests/app/ControlledGame.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

class SettingsPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("mimicat-panel-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The game reads the locale from its environment, which it takes from this process.
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* old = std::getenv(v);
      saved.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
      ::unsetenv(v);
    }
  }
  void TearDown() override {
    for (const auto& [k, v] : saved)
      if (v)
        ::setenv(k.c_str(), v->c_str(), 1);
      else
        ::unsetenv(k.c_str());
    fs::remove_all(dir);
  }
  std::vector<std::string> args(std::vector<std::string> more = {}) const {
    std::vector<std::string> a = {"--data-dir", (dir / "data").string()};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
  static const Json& object(const Json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
      if (o["path"] == path) return o;
    static const Json none;
    ADD_FAILURE() << "no object " << path;
    return none;
  }
  static std::string shown(const Json& dump, const std::string& path) {
    return object(dump, path)["components"]["Text"]["shown"].get<std::string>();
  }
  std::string errors() const {
    std::ifstream in(dir / "err.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path dir;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

}  // namespace

TEST_F(SettingsPanelTest, TheLocaleThenThePlayersChoiceStoredAndApplied) {
  ::setenv("LANG", "de_DE.UTF-8", 1);
  {
    testsupport::ControlledGame game(args());
    Json d = game.step(2);
    EXPECT_EQ(d["preferences"]["language"], "de");
    EXPECT_EQ(d["preferences"]["languageFrom"], "system");
    EXPECT_EQ(shown(d, "HUD/Meters/Sleep/Label"), "Schlaf");
    EXPECT_EQ(object(d, "HUD/Meters/Sleep/Label")["components"]["Text"]["text"], "Sleep")
        << "the dump keeps the English";
    // O opens the panel; the language list marks the one spoken.
    game.send(std::to_string(game.frame() + 1) + " key O down");
    game.send(std::to_string(game.frame() + 2) + " key O up");
    d = game.step(2);
    EXPECT_TRUE(object(d, "Settings/Panel")["active"].get<bool>());
    EXPECT_TRUE(object(d, "Settings/Panel/Card/Languages/de/Chosen")["active"].get<bool>());
    EXPECT_TRUE(object(d, "Settings/Panel/Card/Quit")["active"].get<bool>())
        << "the desktop build can quit";
    // A room key does nothing while the panel is up: the microphone stays on.
    game.send(std::to_string(game.frame() + 1) + " key M down");
    d = game.step(2);
    EXPECT_TRUE(object(d, "TalkRoomUI/MicOn")["active"].get<bool>());
    // A tap on Japanese: spoken at once, and stored.
    game.send(std::to_string(game.frame() + 1) + " click Settings/Panel/Card/Languages/ja");
    d = game.step(3);
    EXPECT_EQ(d["preferences"]["language"], "ja");
    EXPECT_EQ(d["preferences"]["languageFrom"], "chosen");
    EXPECT_EQ(d["settings"]["language"], 6);
    EXPECT_EQ(shown(d, "HUD/Meters/Sleep/Label"), "すいみん");
    EXPECT_TRUE(object(d, "Settings/Panel/Card/Languages/ja/Chosen")["active"].get<bool>());
    EXPECT_FALSE(object(d, "Settings/Panel/Card/Languages/de/Chosen")["active"].get<bool>());
    // The music slider: the volume follows, stored in percent.
    game.send(std::to_string(game.frame() + 1) +
              " call Settings/Panel/Card/Music/Slider Slider.SetValue 0.4");
    d = game.step(2);
    EXPECT_FLOAT_EQ(d["preferences"]["musicVolume"].get<float>(), 0.4f);
    EXPECT_EQ(d["settings"]["musicVolume"], 40);
    EXPECT_FLOAT_EQ(d["preferences"]["soundVolume"].get<float>(), 1.f);
    // Escape closes the panel rather than quitting.
    game.send(std::to_string(game.frame() + 1) + " key Escape down");
    d = game.step(2);
    EXPECT_FALSE(object(d, "Settings/Panel")["active"].get<bool>());
    // Starting over forgets the cat's progress, not the player's settings.
    game.send(std::to_string(game.frame() + 1) + " call GameController StoreController.ClearCache");
    d = game.step(2);
    EXPECT_EQ(d["settings"]["language"], 6);
    EXPECT_EQ(d["settings"]["musicVolume"], 40);
    EXPECT_FALSE(d["settings"].contains("currentmain"));
    EXPECT_EQ(game.finish(), 0);
  }
  {
    // The next start speaks the stored choice over the locale.
    testsupport::ControlledGame game(args());
    const Json d = game.step(1);
    EXPECT_EQ(d["preferences"]["language"], "ja");
    EXPECT_EQ(d["preferences"]["languageFrom"], "stored");
    EXPECT_FLOAT_EQ(d["preferences"]["musicVolume"].get<float>(), 0.4f);
    EXPECT_EQ(game.finish(), 0);
  }
  {
    // --lang speaks for one run and stores nothing; a language the game lacks is said and passed
    // over.
    testsupport::ControlledGame game(args({"--lang", "fr"}));
    const Json d = game.step(1);
    EXPECT_EQ(d["preferences"]["language"], "fr");
    EXPECT_EQ(d["preferences"]["languageFrom"], "asked");
    EXPECT_EQ(d["settings"]["language"], 6);
    EXPECT_EQ(shown(d, "TalkRoomUI/Title"), "Salon");
    EXPECT_EQ(game.finish(), 0);
  }
  {
    testsupport::ControlledGame game(args({"--lang", "tlh"}), (dir / "err.txt").string());
    const Json d = game.step(1);
    EXPECT_EQ(d["preferences"]["language"], "ja");
    EXPECT_EQ(game.finish(), 0);
    EXPECT_NE(errors().find("no language 'tlh'"), std::string::npos) << errors();
  }
}

TEST_F(SettingsPanelTest, AnyLanguageFoundFallsBackToEnglish) {
  ::setenv("LC_ALL", "it_IT.UTF-8", 1);
  testsupport::ControlledGame game(args());
  const Json d = game.step(1);
  EXPECT_EQ(d["preferences"]["language"], "en");
  EXPECT_EQ(d["preferences"]["languageFrom"], "default");
  EXPECT_EQ(shown(d, "TalkRoomUI/Title"), "Living room");
  EXPECT_EQ(game.finish(), 0);
}

TEST_F(SettingsPanelTest, AWindowFillsTheScreenAndQuitsFromThePanel) {
  // A real window, unseen: full screen on and off again, then "Quit" ends the run long before
  // its last frame.
  const fs::path script = dir / "in.txt";
  std::ofstream(script) << "10 call Settings SettingsPanel.Open\n"
                           "11 call Settings SettingsPanel.ToggleFullScreen\n"
                           "20 dump "
                        << (dir / "on.json").string()
                        << "\n"
                           "21 call Settings SettingsPanel.ToggleFullScreen\n"
                           "30 dump "
                        << (dir / "off.json").string()
                        << "\n"
                           "31 call Settings/Panel/Card/Quit Button.Press\n";
  const std::string cmd =
      "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=none "
      "ASAN_OPTIONS=detect_leaks=0 " +
      std::string(MIMICAT_BIN) + " --frames 100000 --data-dir " + (dir / "data").string() +
      " --input " + script.string() + " --dump " + (dir / "end.json").string() + " 2>/dev/null";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const auto read = [&](const char* name) {
    std::ifstream in(dir / name);
    return Json::parse(in);
  };
  const Json on = read("on.json"), off = read("off.json"), end = read("end.json");
  EXPECT_TRUE(on["preferences"]["canFullscreen"].get<bool>());
  EXPECT_TRUE(on["preferences"]["fullscreen"].get<bool>());
  EXPECT_TRUE(object(on, "Settings/Panel/Card/FullScreen/Chosen")["active"].get<bool>());
  EXPECT_FALSE(off["preferences"]["fullscreen"].get<bool>());
  EXPECT_LT(end["frame"].get<long>(), 100) << "Quit ends the window's run";
}
