// Around a jumper run, in both variants where they differ: the darkness's start and speed and
// its one hand-off, the camera's margin and easing, the picture's shape, the overlays, the menu.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "jumper/DataPersistence.h"
#include "jumper/JumperComponents.h"
#include "jumper/Player.h"
#include "jumper/Run.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/standard/Standard.h"
#include "platform/ui/Ui.h"

using namespace eng;

namespace {

// Each test loads a small JSON scene, advances the engine in steps of 1/60 s and reads positions,
// colours, active flags or log lines back by object path. The fixture registers component types
// before a load, because the scenes refer to them by name. Expected values depend on the step: a
// speed of 6 a second gives 0.1 a frame, so changing it means reworking the frame counts and
// tolerances.
constexpr float kDt = 1.f / 60.f;
// The scene loader creates the probe, so the count lives outside it. It carries over from one
// scene to the next until something zeroes it.
int g_gameOvers = 0;

/// Stands in for the run's game-over handling.
class EndProbe : public Component, public jumper::RunEnd {
 public:
  static void describe(Describe<EndProbe>&) {}
  void OnGameOver() override { ++g_gameOvers; }
};

class JumperRunTest : public ::testing::Test {
 protected:
  // The log is emptied here because the menu test later asserts that nothing at all was logged
  // before its delay ran out.
  void SetUp() override {
    registerEngineComponents();
    jumper::registerRunComponents();
    registry().add<EndProbe>("EndProbe");
    g_gameOvers = 0;
    log().clear();
    installStandardSystems(engine);
  }
  // Takes a comma-separated list of objects without the enclosing brackets. The scene is named
  // "R", which the restart check relies on.
  void load(const std::string& objects) { engine.loadSceneFromText("R", R"({"objects": [)" + objects + "]}", "r.json"); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kDt);
  }
  // The path must exist, since the result of the lookup is used directly.
  Vec3 at(const std::string& path) { return engine.FindPath(path)->transform.position(); }
  Engine engine;
};

std::string darknessScene(const std::string& ns) {
  return R"({"name": "Cat"}, {"name": "End", "components": [{"type": "EndProbe"}]},
    {"name": "Dark", "tag": "Darkness", "components": [{"type": "Hoplark.)" + ns + R"(.Darkness", "movementSpeed": 2,
      "player": "Cat", "gameOverHandler": "End"}]})";
}

TEST_F(JumperRunTest, TheDarknessStartsPastTheLineSpeedsUpAndHandsOverOnce) {
  struct Case {
    std::string ns;
    // The first position is short of the starting line, the second well past it.
    Vec3 waiting, far;  // where the cat stands
    // An index into Vec3, 0 for x and 1 for y, so 1 - axis is the direction in which the darkness
    // must not move.
    int axis;
  };
  for (const Case& c : {Case{"Horizontal", {10, 0, 0}, {500, 0, 0}, 0}, Case{"Verical", {0, 5, 0}, {0, 500, 0}, 1}}) {
    SCOPED_TRACE(c.ns);
    load(darknessScene(c.ns));
    engine.FindPath("Cat")->transform.setPosition(c.waiting);
    frames(30);
    EXPECT_EQ(at("Dark"), Vec3(0, 0, 0)) << "not past the line yet";
    engine.FindPath("Cat")->transform.setPosition(c.far);
    // Sixty frames make one second, so the distance covered equals the speed. The tolerance of
    // 0.15 allows for one and a half frames of travel at 0.1 each.
    frames(60);
    EXPECT_NEAR(at("Dark")[c.axis], 6, 0.15f) << "2 + 500 × 0.008 units a second";
    EXPECT_EQ(at("Dark")[1 - c.axis], 0);
    // With its target gone the darkness must report the end. Running five frames instead of one
    // gives a repeated report the chance to show as a count above 1.
    engine.Destroy(engine.FindPath("Cat"));
    frames(5);
    EXPECT_EQ(g_gameOvers, 1);
    // SetUp runs once for the whole test, so the second variant needs its own reset.
    g_gameOvers = 0;
  }
}

TEST_F(JumperRunTest, TheCameraWaitsWithinItsMarginThenEasesAlong) {
  load(R"({"name": "Cat", "position": [1.5, 0, 0]},
    {"name": "Cam", "components": [{"type": "Camera"}, {"type": "Hoplark.Horizontal.FollowTarget", "target": "Cat",
      "xSmoothing": 5, "xMargin": 2}]})");
  frames(1);
  EXPECT_EQ(at("Cam"), Vec3(0, 5, 0)) << "within the margin; the height pinned at 5";
  // At 3 the cat is beyond the margin of 2. The camera then eases over the whole distance, not
  // just the excess: 3 × 5 / 60 = 0.25, where the excess alone would give about 0.083.
  engine.FindPath("Cat")->transform.setPosition({3, 0, 0});
  frames(1);
  EXPECT_NEAR(at("Cam").x, 3.f / 12, 1e-4) << "a twelfth of the way in a frame";
}

TEST_F(JumperRunTest, ThePictureKeepsItsShapeOnAnyScreen) {
  struct Screen {
    Vec2 size;
    Rect viewport;
  };
  // The picture is 1080 by 1920. On a height of 2340 it fills 1920 / 2340 = 0.8205, and half of
  // the remaining 0.1795 lies below it. On a width of 1440 it fills 1080 / 1440 = 0.75, with 0.125
  // on each side.
  const Screen screens[] = {{{1080, 1920}, {0, 0, 1, 1}},
                            {{1080, 2340}, {0, 0.0897f, 1, 0.8205f}},
                            {{1440, 1920}, {0.125f, 0, 0.75f, 1}}};
  for (const Screen& s : screens) {
    // Set before the load, so the new camera meets this size in its first frame.
    engine.setScreenSize(s.size);
    load(R"({"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera"}, {"type": "FixedRatio"}]})");
    frames(1);
    const Camera* cam = engine.FindPath("Cam")->GetComponent<Camera>();
    EXPECT_EQ(cam->orthographicSize, 10);
    EXPECT_NEAR(cam->rect.x, s.viewport.x, 1e-3) << s.size.x << "x" << s.size.y;
    EXPECT_NEAR(cam->rect.y, s.viewport.y, 1e-3);
    EXPECT_NEAR(cam->rect.w, s.viewport.w, 1e-3);
    EXPECT_NEAR(cam->rect.h, s.viewport.h, 1e-3);
  }
}

TEST_F(JumperRunTest, TheOverlayClearsAtTheStartAndDimsAtTheEnd) {
  load(R"({"name": "UI", "components": [{"type": "Canvas"}], "children": [
    {"name": "Flash", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "UIFlash"}]}]})");
  frames(1);
  Image* image = engine.FindPath("UI/Flash")->GetComponent<Image>();
  frames(70);
  EXPECT_FALSE(image->enabled()) << "cleared in about a second";
  engine.FindPath("UI/Flash")->GetComponent<jumper::UIFlash>()->GameOverUIFlash();
  frames(60);
  EXPECT_TRUE(image->enabled());
  EXPECT_GT(image->color.a, 0.35f);
  // The ceiling is about 0.383, so the dimming has to stop just after passing 0.35 and not run on
  // to opaque.
  EXPECT_LT(image->color.a, 0.35f + 2 * kDt);
}

TEST_F(JumperRunTest, APressInTheMenuSpeedsTheDarknessAndLoadsTheGame) {
  load(R"({"name": "Cat"}, {"name": "Dark", "components": [{"type": "Hoplark.Verical.Darkness", "movementSpeed": 2,
      "player": "Cat"}]},
    {"name": "Cam", "components": [{"type": "Hoplark.Verical.FollowTarget", "target": "Cat"}]},
    {"name": "Menu", "components": [{"type": "Hoplark.Verical.MainMenu", "cameraFollow": "Cam", "darkness": "Dark"}]})");
  frames(1);
  // Input is only queued here; the following frame delivers it.
  queueInput(engine, {InputEvent::Kind::KeyDown, 0, 0, "Space"});
  frames(1);
  EXPECT_EQ(engine.FindPath("Dark")->GetComponent<jumper::DarknessOf<jumper::ClimbingRules>>()->movementSpeed, 6);
  // With the frame of the press this makes 86 frames, about 1.43 s. The ten after it bring the
  // total to 1.6 s, so the two checks bracket the delay.
  frames(85);
  EXPECT_TRUE(log().lines().empty()) << "not before 1.5 s";
  frames(10);
  // An assertion that stops the test, because the next check takes the last line of the log.
  ASSERT_FALSE(log().lines().empty());
  // This engine has no such scene to load, so the complaint naming it is the evidence of which one
  // was requested.
  EXPECT_NE(log().lines().back().text.find("no scene 'Game_Vertical'"), std::string::npos)
      << "the climbing game is asked for: " << log().lines().back().text;
}

}  // namespace

namespace {

TEST_F(JumperRunTest, GameOverSavesANewBestAndSwapsTheControlsForItsScreen) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("mimicat-jumper-run-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // Done before the load, so the keeper starts from an empty directory and the label can be
  // expected to show 0.
  engine.setDataDir(dir);
  jumper::registerJumperComponents();
  load(R"({"name": "Keeper", "components": [{"type": "Hoplark.Horizontal.DataPersistence"}]},
    {"name": "UI", "components": [{"type": "Canvas"}], "children": [
      {"name": "Flash", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "UIFlash"}]},
      {"name": "Best", "components": [{"type": "RectTransform"}, {"type": "Text"}, {"type": "Hoplark.Horizontal.HighScore"}]},
      {"name": "Score", "components": [{"type": "RectTransform"}, {"type": "Text"}, {"type": "Hoplark.Horizontal.Score"}]},
      {"name": "Controls"}, {"name": "Over"}]},
    {"name": "End", "components": [{"type": "Hoplark.Horizontal.GameOver", "uiFlash": "UI/Flash", "score": "UI/Score",
      "gameOverUI": ["UI/Over"], "controls": ["UI/Controls"]}]})");
  frames(1);
  EXPECT_EQ(engine.FindPath("UI/Best")->GetComponent<Text>()->text, "Highscore: 0");
  EXPECT_FALSE(engine.FindPath("UI/Over")->activeSelf());
  auto* over = engine.FindPath("End")->GetComponent<Hoplark::Horizontal::GameOver>();
  over->restartGame();
  frames(1);
  EXPECT_EQ(engine.sceneName(), "R") << "no restart before the game over";
  engine.FindPath("UI/Score")->GetComponent<Hoplark::Horizontal::Score>()->SetScore(30);
  // No frame runs between this call and the checks, so the save and the swap of controls must both
  // be complete when it returns.
  over->OnGameOver();
  EXPECT_TRUE(engine.FindPath("UI/Over")->activeSelf());
  EXPECT_FALSE(engine.FindPath("UI/Controls")->activeSelf());
  EXPECT_EQ(Hoplark::Horizontal::DataPersistence::instance()->Score(), 30);
  EXPECT_TRUE(std::filesystem::exists(dir / "leveldata.dat"));
  std::filesystem::remove_all(dir);
}

}  // namespace
