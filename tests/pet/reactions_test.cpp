// The house's reactions through the real "Main1" scene: props that play once when touched, eyes
// that follow the pointer, and the secret of the third nap.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "house/HouseState.h"
#include "pet/FeaturesController.h"
#include "pet/Reactions.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics3d/Physics3D.h"
#include "platform/render/Camera.h"
#include "platform/tween/SimpleObjectAnimation.h"
#include "tests/pet/FreshLaunch.h"

using namespace eng;
using pet::FeaturesController;

namespace {

constexpr float kDt = 1.f / 60.f;
namespace fs = std::filesystem;

class ReactionsTest : public ::testing::Test {
 protected:
  // Only the test's own store and the systems are set up here. The house is loaded by start(),
  // because one test runs on a small scene of its own instead.
  void SetUp() override {
    pet::testing::freshLaunch();
    settings = pet::testing::openTestStore("mimicat-reactions-", dir);
    ASSERT_NE(settings, nullptr);
    engine.setSettings(settings.get());
    installStandardSystems(engine);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Called again within a test, this begins a new visit in the same engine: coins and stored
  // settings stay, and fc is fetched anew because the old one belonged to the scene just replaced.
  void start() {
    engine.loadSceneNow("Main1");
    frames(1);
    fc = engine.FindPath("GameController")->GetComponent<FeaturesController>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kDt);
  }
  void input(InputEvent::Kind k, Vec2 p) { queueInput(engine, {k, p.x, p.y, {}}); }
  // The position is read once, before the press, so the release lands on the same pixel even if
  // the prop has begun to move. Each event gets its own frame.
  void press(GameObject* o) {
    const Vec2 p = screenPositionOf(o);
    input(InputEvent::Kind::PointerDown, p);
    frames(1);
    input(InputEvent::Kind::PointerUp, p);
    frames(1);
  }
  // The log runs on through the whole test, so callers compare with an earlier count.
  long touches() const {
    const auto& l = log().lines();
    return std::count_if(l.begin(), l.end(), [](const LogLine& x) { return x.text == "touch"; });
  }
  // Waking takes 60 frames after WakeUp(), so 70 leave the cat surely awake before the next nap.
  void nap() {
    fc->sleep();
    frames(30);
    fc->WakeUp();
    frames(70);
  }

  fs::path dir;
  // Declared before the engine, which holds a bare pointer to it, so that it is destroyed after
  // the engine.
  std::unique_ptr<Settings> settings;
  Engine engine{MIMICAT_ASSET_DIR};
  FeaturesController* fc = nullptr;
};

TEST_F(ReactionsTest, EachPropPlaysItsWholePathOnceAndASecondPressDoesNothing) {
  start();
  const struct {
    const char* path;
    int room;
  } props[] = {{"Rooms/TalkRoom/Lamp", 3}, {"Rooms/TalkRoom/Plant", 3}, {"Rooms/PlayRoom/Yarn", 4},
               {"Rooms/Bedroom/Clock", 2}, {"Rooms/Bathroom/Duck", 1}};
  for (const auto& p : props) {
    SCOPED_TRACE(p.path);
    // ChangeRoom takes a step, not a room number: from room 4 to the clock's room 2 it is given
    // -2.
    fc->ChangeRoom(p.room - fc->currentRoom);
    frames(2);
    GameObject* o = engine.FindPath(p.path);
    ASSERT_NE(o, nullptr);
    auto* anim = o->GetComponent<SimpleObjectAnimation>();
    const Vec3 home = anim->Object->transform.localPosition;
    const long before = touches();
    press(o);
    EXPECT_EQ(touches(), before + 1);
    EXPECT_FALSE(o->GetComponent<Collider3D>()->enabled());
    frames(20);
    EXPECT_GT(anim->legsStarted(), 0);
    EXPECT_GT(tween::countOn(anim->Object->transform), 0);  // mid-animation
    frames(400);
    EXPECT_EQ(anim->finished(), 1);
    // A path of n points has n - 1 legs, so four points would start three.
    EXPECT_EQ(anim->legsStarted(), static_cast<int>(anim->PointsEnterNormal.size()) - 1);
    press(o);
    frames(30);
    EXPECT_EQ(touches(), before + 1);
    EXPECT_EQ(anim->finished(), 1);
    EXPECT_EQ(tween::countOn(anim->Object->transform), 0);
    // Every path ends where it began, so the room looks as painted again.
    EXPECT_NEAR(glm::distance(anim->Object->transform.localPosition, home), 0, 1e-4);
  }
}

TEST_F(ReactionsTest, TheEyesLookAtThePointerAndThePupilsShowIt) {
  start();
  auto* eye = engine.FindPath("Cat/Eyes/EyeL")->GetComponent<pet::EyeController>();
  GameObject* pupil = eye->pupil.get();
  // The frame run by start() may already have moved the pupil, so the rest position is asked of
  // the eye, not read from the transform.
  const Vec3 rest = eye->pupilRest();
  for (const Vec2 pixel : {Vec2{20, 120}, Vec2{520, 940}, Vec2{180, 600}}) {
    SCOPED_TRACE(pixel.x);
    input(InputEvent::Kind::PointerMove, pixel);
    frames(1);
    const Vec3 target = Camera::main()->ScreenPointToRay(pixel).GetPoint(eye->distance);
    const Vec3 want = glm::normalize(target - eye->transform().position());
    EXPECT_NEAR(glm::dot(eye->look(), want), 1, 1e-4);
    const Vec3 moved = pupil->transform.localPosition - rest;
    EXPECT_NEAR(moved.x, want.x * eye->reach, 1e-4);
    EXPECT_NEAR(moved.y, want.y * eye->reach, 1e-4);
    // The pupil moves by only the x and y of a unit vector times reach. A look of (0.6, 0, 0.8)
    // shifts it 0.6 of reach, and it stays under the full reach as long as the look has some
    // depth.
    EXPECT_LT(glm::length(moved), eye->reach);
  }
  fc->sleep();
  frames(1);
  EXPECT_FALSE(pupil->activeInHierarchy());  // closed eyes have no pupils
}

TEST_F(ReactionsTest, TheThirdShowingFiresOnceAndOnlyWhileTheSecretIsUnfound) {
  for (int found : {0, 1}) {
    SCOPED_TRACE(found);
    settings->setInt("secret1", found);
    // Night starts inactive, so loading the scene does not count as a showing.
    engine.loadSceneFromText("T", R"({"objects": [{"name": "Night", "active": false,
        "children": [{"name": "Dream", "components": [{"type": "DormirSecret"}]}]}]})", "secret.json");
    std::vector<int> firedOn;
    int showing = 0;
    // The listener holds showing by reference, so it records the number of the round in which the
    // event fires.
    engine.FindPath("Night/Dream")->GetComponent<pet::DormirSecret>()->myevent.AddListener([&] { firedOn.push_back(showing); });
    for (showing = 1; showing <= 5; ++showing) {
      engine.FindPath("Night")->SetActive(true);
      engine.FindPath("Night")->SetActive(false);
      // The fourth and later showings never fire, even with the key cleared again.
      if (showing == 3) settings->setInt("secret1", found);
    }
    EXPECT_EQ(firedOn, found ? std::vector<int>{} : std::vector<int>{3});
    // After the rewrite in round 3, this also proves that rounds 4 and 5 left the key alone.
    EXPECT_EQ(settings->getInt("secret1"), found);
  }
}

TEST_F(ReactionsTest, TheThirdNapOfAVisitBringsTheDreamOfCoinsOncePerDevice) {
  start();
  const int coins = house::state().money();
  nap();
  nap();
  EXPECT_FALSE(engine.FindPath("DreamBubble")->activeSelf());
  fc->sleep();
  frames(10);
  EXPECT_TRUE(engine.FindPath("DreamBubble")->activeInHierarchy());
  EXPECT_EQ(house::state().money(), coins + 50);
  EXPECT_EQ(settings->getInt("secret1"), 1);
  // The cat sleeps through these five seconds, so it is not waking that hides the bubble.
  frames(300);
  EXPECT_FALSE(engine.FindPath("DreamBubble")->activeSelf());  // the dream floats off when done
  fc->WakeUp();
  frames(70);
  nap();
  nap();
  // A new visit counts again from nothing, but the secret is found on this device.
  start();
  // Four naps go one past the third, where an unfound secret would pay again.
  for (int i = 0; i < 4; ++i) nap();
  EXPECT_EQ(house::state().money(), coins + 50);
  EXPECT_FALSE(engine.FindPath("DreamBubble")->activeSelf());
}

}  // namespace

namespace {

TEST_F(ReactionsTest, LeavingTheRoomMidPathLeavesThePropInItsLastPoseNotHalfway) {
  start();
  GameObject* lamp = engine.FindPath("Rooms/TalkRoom/Lamp");
  press(lamp);
  frames(15);
  // Without a swing under way here, leaving the room would prove nothing.
  ASSERT_GT(std::abs(lamp->transform.localEulerAngles().z), 1);  // swinging
  fc->ChangeRoom(1);
  frames(120);
  fc->ChangeRoom(-1);
  frames(1);
  auto* anim = lamp->GetComponent<SimpleObjectAnimation>();
  // The last entry of the path's directions is the pose it would have ended in, had it played out.
  EXPECT_NEAR(glm::distance(lamp->transform.localEulerAngles(), anim->DirectionEnterNormal.back()), 0, 1e-3);
  EXPECT_EQ(tween::countOn(lamp->transform), 0);
}

}  // namespace
