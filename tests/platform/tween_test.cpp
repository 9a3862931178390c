// Tweens and waypoint paths: ease values, the tween phase, time scale, kills, and the path player
// with its recording operations.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/standard/Standard.h"
#include "platform/tween/SimpleObjectAnimation.h"
#include "platform/tween/Tween.h"

using namespace eng;

namespace {

// Pairs a curve with its expected midpoint only; the end values 0 and 1 are the same for each
// kind, so the test checks them without a column here.
struct EaseCase {
  Ease ease;
  float half;  // the value at t = 0.5
};

// Values at the midpoint worked out by hand from each curve's formula.
const EaseCase kEases[] = {
    {Ease::Linear, 0.5f},        {Ease::InSine, 0.2928932f},  {Ease::OutSine, 0.7071068f},
    {Ease::InOutSine, 0.5f},     {Ease::InQuad, 0.25f},       {Ease::OutQuad, 0.75f},
    {Ease::InOutQuad, 0.5f},     {Ease::InCubic, 0.125f},     {Ease::OutCubic, 0.875f},
    {Ease::InOutCubic, 0.5f},    {Ease::InQuart, 0.0625f},    {Ease::OutQuart, 0.9375f},
    {Ease::InOutQuart, 0.5f},    {Ease::InQuint, 0.03125f},   {Ease::OutQuint, 0.96875f},
    {Ease::InOutQuint, 0.5f},    {Ease::InExpo, 0.03125f},    {Ease::OutExpo, 0.96875f},
    {Ease::InOutExpo, 0.5f},     {Ease::InCirc, 0.1339746f},  {Ease::OutCirc, 0.8660254f},
    {Ease::InOutCirc, 0.5f},     {Ease::InElastic, -0.015625f}, {Ease::OutElastic, 1.015625f},
    {Ease::InOutElastic, 0.5f},  {Ease::InBack, -0.0876975f}, {Ease::OutBack, 1.0876975f},
    {Ease::InOutBack, 0.5f},     {Ease::InBounce, 0.234375f}, {Ease::OutBounce, 0.765625f},
    {Ease::InOutBounce, 0.5f},   {Ease::Flash, 0.5f},         {Ease::InFlash, 0.75f},
    {Ease::OutFlash, 0.25f},     {Ease::InOutFlash, 0.5f},
};

TEST(Ease, EveryKindStartsAtZeroEndsAtOneAndPassesItsMidpoint) {
  // A kind added to the name list without a row in kEases stops the test here, so a new curve
  // needs its midpoint worked out first.
  ASSERT_EQ(std::size(kEases), easeNames().size());  // the table covers every kind
  for (const auto& c : kEases) {
    SCOPED_TRACE(easeName(c.ease));
    // The ends are compared exactly, not within a tolerance, because a finished tween must land on
    // its target to the bit; only the midpoint is allowed rounding.
    EXPECT_EQ(easeValue(c.ease, 0), 0.f);
    EXPECT_NEAR(easeValue(c.ease, 0.5f), c.half, 1e-5);
    EXPECT_EQ(easeValue(c.ease, 1), 1.f);
    Ease back;
    // The name must survive the round trip, since scenes give an ease by name.
    ASSERT_TRUE(easeFromName(easeName(c.ease), back));
    EXPECT_EQ(back, c.ease);
  }
  Ease e;
  // An unknown name is reported through the return value, so e is never read afterwards.
  EXPECT_FALSE(easeFromName("OutWobble", e));
}

// Gives each test its own engine with a tween system and one object, A, at the origin. Both
// pointers are set in SetUp from that engine, and the log is cleared so that a test sees only its
// own lines.
class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerEngineComponents();
    log().clear();
    tweens = &engine.addSystem<TweenSystem>();
    obj = engine.CreateObject("A");
  }
  // Every frame is a fixed 0.1 s, so the frame counts in the tests are times: frames(5) is 0.5 s,
  // one leg of a path at the default speed.
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(0.1f);
  }
  Engine engine;
  TweenSystem* tweens = nullptr;
  GameObject* obj = nullptr;
};

TEST_F(TweenTest, AMoveLandsExactlyOnTimeAndFollowsTheTimeScale) {
  tween::moveTo(obj->transform, {10, 0, 0}, 0.5f, Ease::Linear);
  // Two frames are 0.2 s of 0.5 s, so a linear move to 10 stands at 4.
  frames(2);
  EXPECT_NEAR(obj->transform.position().x, 4, 1e-4);
  engine.clock().timeScale = 0;  // paused: nothing moves
  frames(3);
  EXPECT_NEAR(obj->transform.position().x, 4, 1e-4);
  engine.clock().timeScale = 1;
  // The paused frames do not count towards the tween: 0.2 s before and 0.3 s now make up the full
  // 0.5 s. The finished tween must also leave the system, hence the size of 0.
  frames(3);
  EXPECT_EQ(obj->transform.position(), Vec3(10, 0, 0));
  EXPECT_EQ(tweens->size(), 0u);
}

TEST_F(TweenTest, KillStopsWhereItStandsWithoutCompleting) {
  tween::moveLocalTo(obj->transform, {10, 0, 0}, 1, Ease::Linear);
  tween::scaleTo(obj->transform, {3, 3, 3}, 1);
  frames(3);
  const Vec3 at = obj->transform.localPosition;
  // The count covers both kinds of tween on the transform, the move and the scale.
  EXPECT_EQ(tween::killAll(obj->transform), 2);
  // One more second would have carried both tweens past their end, so a surviving one would show.
  frames(10);
  EXPECT_EQ(obj->transform.localPosition, at);
  EXPECT_LT(obj->transform.localScale.x, 3);
}

TEST_F(TweenTest, ARotationTakesTheShortWayRound) {
  obj->transform.setLocalEulerAngles({0, 0, 170});
  // The two angles are 20 degrees apart through 180 and 340 apart through 0. Half of the short way
  // is 10 degrees, which may read as 180 or -180, so the check takes the absolute value.
  tween::rotateLocalTo(obj->transform, {0, 0, -170}, 1, Ease::Linear);
  frames(5);
  // Halfway between 170 and -170 the short way is 180, not 0.
  EXPECT_NEAR(std::abs(obj->transform.localEulerAngles().z), 180, 0.1);
}

TEST_F(TweenTest, LookAtTurnsTheForwardAxisOntoThePoint) {
  tween::lookAt(obj->transform, {0, 5, 0}, 0.3f);
  frames(3);
  EXPECT_NEAR(glm::dot(obj->transform.forward(), Vec3(0, 1, 0)), 1, 1e-4);
}

// --- Waypoint paths ----------------------------------------------------------------------

class PathTest : public TweenTest {
 protected:
  // Builds a path on obj whose waypoint i is turned 30 * i degrees about z, so the second one
  // expects 30. Speed is the length of a leg in seconds, not a rate. The lists are filled before
  // Awake is called, and the listeners note the frame number of each event.
  SimpleObjectAnimation* path(std::vector<Vec3> points, float speed = 0.5f, float pause = 0) {
    auto* a = obj->AddComponent<SimpleObjectAnimation>();
    a->Speed = speed;
    a->Pause = pause;
    a->PointsEnterNormal = points;
    a->DirectionEnterNormal.assign(points.size(), Vec3(0));
    for (std::size_t i = 0; i < points.size(); ++i) a->DirectionEnterNormal[i] = {0, 0, 30.f * static_cast<float>(i)};
    a->ScaleEnterNormal.clear();  // Repair gives every waypoint the object's scale
    a->Awake();
    a->OnStartAnimationNormal.AddListener([this] { starts.push_back(engine.clock().frameCount); });
    a->OnFinishAnimationNormal.AddListener([this] { finishes.push_back(engine.clock().frameCount); });
    return a;
  }
  std::vector<long> starts, finishes;
};

TEST_F(PathTest, APathOfNoneOrOneFiresStartTwiceAndFinishOnceInTheSameFrame) {
  for (std::size_t n : {0u, 1u}) {
    SCOPED_TRACE(n);
    starts.clear();
    finishes.clear();
    obj->transform.localPosition = {1, 2, 0};
    auto* a = path(std::vector<Vec3>(n, Vec3(7, 7, 0)));
    frames(1);
    a->Action();
    // No frame runs between Action and these checks, so the events must fire inside the call
    // itself.
    const long f = engine.clock().frameCount;
    EXPECT_EQ(starts, (std::vector<long>{f, f}));
    EXPECT_EQ(finishes, std::vector<long>{f});
    frames(3);
    // The single waypoint at (7, 7, 0) is not applied: the object stays where it was put.
    EXPECT_EQ(obj->transform.localPosition, Vec3(1, 2, 0));
    EXPECT_EQ(finishes.size(), 1u);
    // Both rounds share obj, so the first component is removed, and a frame run, before path adds
    // the next.
    engine.Destroy(a);
    frames(1);
  }
}

TEST_F(PathTest, WithNoPauseEachLegStartsWhenTheLastEnds) {
  auto* a = path({{0, 0, 0}, {1, 0, 0}, {1, 2, 0}});
  a->Action();  // at game time 0
  frames(4);
  EXPECT_EQ(a->legsStarted(), 1);
  EXPECT_LT(obj->transform.position().x, 1);
  frames(1);
  // At 0.5 s the first leg lands exactly on its waypoint and the second begins from there.
  EXPECT_EQ(obj->transform.position(), Vec3(1, 0, 0));
  EXPECT_NEAR(obj->transform.localEulerAngles().z, 30, 1e-3);
  EXPECT_EQ(a->legsStarted(), 2);
  // A leg runs a move, a turn and a scale. Three, not six, shows that the first leg's tweens are
  // gone by the time the second's begin.
  EXPECT_EQ(tweens->countOn(obj->transform), 3);
  frames(1);
  EXPECT_GT(obj->transform.position().y, 0);
  frames(3);
  EXPECT_EQ(finishes.size(), 0u);
  frames(1);
  EXPECT_EQ(obj->transform.position(), Vec3(1, 2, 0));
  EXPECT_EQ(finishes, std::vector<long>{10});  // (3 - 1) legs of 0.5 s
  EXPECT_EQ(obj->transform.localScale, Vec3(1, 1, 1));
}

TEST_F(PathTest, AnAdvancedTurnLongerThanALegRunsIntoTheNext) {
  auto* a = path({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  a->rotationSpeed = SimpleObjectAnimation::Advanced;
  // An Advanced turn is timed by RotateSpeed instead of Speed, so it is still running when the 0.5
  // s leg ends.
  a->RotateSpeed = 1.5f;
  a->Action();
  frames(4);
  EXPECT_EQ(tweens->countOn(obj->transform), 3);
  frames(1);
  // The first turn outlives its move and scale and overlaps the second leg's three tweens.
  EXPECT_EQ(tweens->countOn(obj->transform), 4);
}

TEST_F(PathTest, ALocalPathThatLooksAtItsWaypointsReadsThemAsWorldPoints) {
  GameObject* parent = engine.CreateObject("P");
  parent->transform.localPosition = {10, 0, 0};
  obj->SetParent(parent, false);
  auto* a = path({{0, 0, 0}, {0, 5, 0}});
  a->LocalNormal = true;
  a->DoLook = true;
  a->Action();
  frames(5);
  EXPECT_EQ(obj->transform.position(), Vec3(10, 5, 0));
  // The aim is taken from the start at world (10, 0, 0) to (0, 5, 0) read as a world point, along
  // (-10, 5, 0). Read in the parent's space, the same waypoint would be straight up, although the
  // move itself does use that space.
  EXPECT_NEAR(glm::dot(obj->transform.forward(), glm::normalize(Vec3(0, 5, 0) - Vec3(10, 0, 0))), 1, 1e-4);
}

TEST_F(PathTest, DoKillStopsTheTweensButNotTheWaitingSequence) {
  auto* a = path({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  a->Action();
  frames(2);
  a->DoKill();
  const float x = obj->transform.position().x;
  // This reaches 0.5 s, when the second leg starts from wherever the kill left the object, so x
  // has not changed yet. Five more frames finish that leg on the last waypoint.
  frames(3);
  EXPECT_EQ(obj->transform.position().x, x);
  frames(5);
  EXPECT_EQ(obj->transform.position(), Vec3(2, 0, 0));
}

TEST_F(PathTest, RecordingWritesTheLogLinesAndRefusesOutOfOrder) {
  auto* a = obj->AddComponent<SimpleObjectAnimation>();
  a->LocalNormal = true;
  // Before START each of these calls only logs why it refuses.
  a->Insert();
  a->Completed();
  a->Clear();
  EXPECT_TRUE(log().contains("You Need To Start Animation First"));
  EXPECT_TRUE(log().contains("There's no Points"));
  EXPECT_TRUE(log().contains("You Dont Have Points"));
  a->START();
  // The second START is refused and adds no waypoint, which the count of 4 below relies on.
  a->START();
  EXPECT_TRUE(log().contains("ANIMATION STARTED!"));
  EXPECT_TRUE(log().contains("You Already Have a Start Point"));
  // START has already stored the starting pose as the first waypoint, so three inserts make four.
  // The third string also shows that spaces after the commas are accepted.
  for (const char* p : {"1,0,0", "2,0,0", "3, 1, 0"}) {
    a->PosePosition(p);
    a->PoseRotation("0,0,45");
    a->PoseScale("2,2,1");
    a->Insert();
  }
  EXPECT_TRUE(log().contains("4 Positions"));
  EXPECT_EQ(a->PointsEnterNormal.back(), Vec3(3, 1, 0));
  EXPECT_EQ(a->ScaleEnterNormal.size(), 4u);
  a->Completed();  // back to the start pose, scale included
  EXPECT_EQ(obj->transform.localPosition, Vec3(0, 0, 0));
  EXPECT_EQ(obj->transform.localScale, Vec3(1, 1, 1));
  a->PosePosition("1,2");
  EXPECT_TRUE(log().contains("SimpleObjectAnimation.PosePosition: expected three numbers \"x,y,z\", got \"1,2\""));
  a->Clear();
  EXPECT_TRUE(log().contains("Done!"));
  EXPECT_TRUE(a->PointsEnterNormal.empty() && a->DirectionEnterNormal.empty() && a->ScaleEnterNormal.empty());
}

TEST_F(PathTest, ASceneWithAShortTurnListOrAnUnknownEaseIsRefused) {
  // Wraps the given fields in a scene with one object and one component, so each case differs only
  // in those fields.
  const auto scene = [](const std::string& fields) {
    return R"({"objects": [{"name": "P", "components": [{"type": "SimpleObjectAnimation", )" + fields + "}]}]}";
  };
  EXPECT_NO_THROW(engine.loadSceneFromText("T", scene(R"("easeType": "OutBack", "PointsEnterNormal": [[0,0,0]],
      "DirectionEnterNormal": [[0,0,0]])"), "ok.json"));
  // Caught by hand rather than with EXPECT_THROW because the message matters too: it must name the
  // short list and both counts. Reaching ADD_FAILURE means that the scene was accepted.
  try {
    engine.loadSceneFromText("T", scene(R"("PointsEnterNormal": [[0,0,0], [1,0,0]], "DirectionEnterNormal": [[0,0,0]])"),
                             "short.json");
    ADD_FAILURE();
  } catch (const SceneError& e) {
    EXPECT_NE(std::string(e.what()).find("DirectionEnterNormal has 1 entries for 2 points"), std::string::npos) << e.what();
  }
  EXPECT_THROW(engine.loadSceneFromText("T", scene(R"("easeType": "OutWobble")"), "ease.json"), SceneError);
}

}  // namespace
