// The game-over card of the shipped jumper scenes: it says what ended the run, and shows "New
// best!" only when the run beat the best score; behind it the picture sinks into the dark.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "jumper/DataPersistence.h"
#include "jumper/JumperComponents.h"
#include "jumper/Player.h"
#include "jumper/Run.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/standard/Standard.h"
#include "platform/ui/Ui.h"
#include "tests/pet/FreshLaunch.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

class GameOverCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pet::testing::freshLaunch();
    jumper::registerJumperComponents();
    dir = fs::temp_directory_path() / ("mimicat-jumper-card-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine.setDataDir(dir);
    installStandardSystems(engine);
  }
  void TearDown() override { fs::remove_all(dir); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(1.f / 60);
  }
  /// A run of `scene` that scores `score` and ends as `end` does; the card's title and whether
  /// it shows "New best!".
  template <class Score, class Keeper, class Dark>
  std::pair<std::string, bool> run(const std::string& scene, int score, const std::function<void()>& end) {
    engine.loadSceneNow(scene);
    frames(5);
    // On its way, as fast as it goes some three hundred units into a run.
    Dark* moving = engine.FindPath("Darkness")->GetComponent<Dark>();
    moving->canMove = true;
    moving->movementSpeed = 5.5f;
    // As the menu's best-score label would have: the keeper knows the best on file.
    if (auto* keeper = Keeper::instance()) keeper->Load();
    engine.FindPath("HUD/Run/ScorePlate/Value")->GetComponent<Score>()->SetScore(score);
    end();
    for (int i = 0; i < 120 && !engine.FindPath("HUD/GameOver")->activeSelf(); ++i) frames(1);
    EXPECT_TRUE(engine.FindPath("HUD/GameOver")->activeSelf());
    // The dark goes on past where the cat was: the picture behind the card sinks into it, and
    // no level shows again behind the dark's deep side while it does.
    for (int i = 0; i < 200; ++i) {
      frames(1);
      const Transform& dark = engine.FindPath("Darkness")->transform;
      const GameObject* behind = engine.FindPath("Darkness/Behind");
      const Vec3 back = behind->transform.transformPoint(
          {-behind->GetComponent<SpriteRenderer>()->size.x / 2, 0, 0});
      const Vec3 ahead = dark.rotation() * Vec3(1, 0, 0);  // the way the dark goes
      const Camera* camera = Camera::main();
      const Rect view = camera->pixelRect();
      float trailing = std::numeric_limits<float>::max();
      for (const Vec2 corner : {Vec2(view.x, view.y), Vec2(view.x + view.w, view.y + view.h)})
        trailing = std::min(trailing, glm::dot(camera->ScreenToWorldPoint({corner.x, corner.y, 10}), ahead));
      EXPECT_LE(glm::dot(back, ahead), trailing) << scene << ", frame " << i << " after the card";
      if (glm::dot(back, ahead) > trailing) break;
    }
    EXPECT_FLOAT_EQ(engine.FindPath("Main Camera/Night")->GetComponent<SpriteRenderer>()->color.a, 1) << scene;
    // The title shown: one of the two the card has (the climb's only one).
    std::string title;
    for (const char* path : {"HUD/GameOver/Card/Title", "HUD/GameOver/Card/FellTitle"})
      if (GameObject* o = engine.FindPath(path); o && o->activeSelf()) title += o->GetComponent<Text>()->text;
    return {title, engine.FindPath("HUD/GameOver/Card/NewBest")->activeSelf()};
  }
  /// The cat dropped far below the level, or the dark brought onto it.
  void fall() { engine.FindPath("Player")->transform.setPosition({-6, -8, 0}); }
  void caught() {
    const Vec3 cat = engine.FindPath("Player")->transform.position();
    engine.FindPath("Darkness")->transform.setPosition(cat);
  }

  Engine engine{MIMICAT_ASSET_DIR};
  fs::path dir;
};

struct Case {
  const char* scene;
  int score;
  bool falls;  // else the dark reaches it
  const char* title;
  bool newBest;
};

TEST_F(GameOverCardTest, TheCardSaysWhatEndedTheRunAndANewBestOnlyWhenBeaten) {
  // One launch: each run's best is the one before it.
  const Case running[] = {{"Game_Horizontal", 12, true, "Fell into a gap", true},
                          {"game2", 5, false, "Caught by the dark", false},
                          {"game2", 12, false, "Caught by the dark", false},  // equal is not beaten
                          {"game2", 13, true, "Fell into a gap", true}};
  for (const Case& c : running) {
    const auto [title, shown] = run<Hoplark::Horizontal::Score, Hoplark::Horizontal::DataPersistence, Hoplark::Horizontal::Darkness>(c.scene, c.score, [&] { c.falls ? fall() : caught(); });
    EXPECT_EQ(title, c.title) << c.scene << " scoring " << c.score;
    EXPECT_EQ(shown, c.newBest) << c.scene << " scoring " << c.score;
  }
  // The climb ends only in the dark.
  const Case climbing[] = {{"Game_Vertical", 3, false, "Caught by the dark", true},
                           {"Game_Vertical", 2, false, "Caught by the dark", false}};
  for (const Case& c : climbing) {
    const auto [title, shown] = run<Hoplark::Verical::Score, Hoplark::Verical::DataPersistence, Hoplark::Verical::Darkness>(c.scene, c.score, [&] { caught(); });
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(shown, c.newBest) << "climbing " << c.score;
  }
}

}  // namespace
