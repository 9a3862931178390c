// Decorative effects: curve evaluation, the black hole's growth and end, the spawner's last key,
// the effect viewer's wrap-around, the light's animation and the rotor's full turn.
#include "effects/Effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effects/EffectsComponents.h"
#include "platform/core/AnimationCurve.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/standard/Standard.h"

using namespace eng;

namespace {

// Sixty of these steps make one second of game time, so the frame counts in the tests turn into
// times: `frames(30)` is 0.5 s, `frames(90)` is 1.5 s.
constexpr float kDt = 1.f / 60;

// Reads the curve through the same field codec that `write` is checked against below. The name put
// in `ctx.where` has to stay "test", because the refusal test looks for that word in the error
// text; a SceneError from the codec passes straight through to the caller.
AnimationCurve curveFrom(const std::string& json) {
  AnimationCurve c;
  ReadContext ctx;
  ctx.where = "test";
  FieldCodec<AnimationCurve>::read(Json::parse(json), c, ctx);
  return c;
}

TEST(AnimationCurve, EvaluatesHermiteSegmentsAndHoldsItsEnds) {
  // Flat keys ease in and out; tangents equal to the chord's slope make a straight line.
  const AnimationCurve flat = curveFrom("[[0, 0], [2, 1], [3, 5]]");
  // A key of four numbers is time, value, incoming tangent, outgoing tangent. The first key leaves
  // with 2 and the second arrives with 2, which is the chord's slope (4 - 0) / (3 - 1). The zeros
  // face outwards, where there is no segment.
  const AnimationCurve line = curveFrom("[[1, 0, 0, 2], [3, 4, 2, 0]]");
  // At a quarter the eased part gives 0.15625 and the tangents add 4 * (0.140625 - 0.046875) =
  // 0.375, together 0.53125.
  const AnimationCurve steep =
      curveFrom("[[0, 0, 0, 4], [1, 1, 4, 0]]");  // leaves steeply, arrives steeply
  struct Case {
    const AnimationCurve* curve;
    float t, want;
    const char* what;
  } cases[] = {
      {&flat, 0, 0, "a key's own value"},
      {&flat, 2, 1, "an inner key"},
      {&flat, 1, 0.5f, "flat ends meet half way at the middle"},
      {&flat, 0.5f, 0.15625f, "3s^2 - 2s^3 at a quarter"},
      {&flat, -5, 0, "before the first key: its value"},
      {&flat, 99, 5, "after the last key: its value"},
      {&line, 2, 2, "matching tangents draw the chord"},
      {&line, 1.5f, 1, "matching tangents draw the chord"},
      {&steep, 0.25f, 0.53125f, "the tangents lift a quarter from 0.156 to 0.531"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " at t=" + std::to_string(c.t));
    EXPECT_NEAR(c.curve->Evaluate(c.t), c.want, 1e-5);
  }
  // A curve without keys is valid input: both its value and its last key time read as 0.
  EXPECT_EQ(flat.lastKeyTime(), 3);
  EXPECT_EQ(AnimationCurve().Evaluate(1), 0);
  EXPECT_EQ(AnimationCurve().lastKeyTime(), 0);
}

TEST(AnimationCurve, SceneValuesOutOfOrderOrMisshapenAreRefusedByName) {
  // In turn: two keys at the same time, times running backwards, a key of three numbers, a value
  // that is not a number, and an object where the list of keys belongs.
  for (const char* bad :
       {"[[1, 0], [1, 2]]", "[[2, 0], [1, 2]]", "[[0, 1, 2]]", "[[0, \"a\"]]", "{\"keys\": 1}"}) {
    SCOPED_TRACE(bad);
    try {
      curveFrom(bad);
      // Reached only when the read did not throw. It records the failure without leaving the loop,
      // so the remaining inputs are still tried.
      ADD_FAILURE() << "accepted";
    } catch (const SceneError& e) {
      EXPECT_NE(std::string(e.what()).find("test"), std::string::npos) << e.what();
    }
  }
  // The two tangents differ in sign, so a read or write that swapped them would not give the same
  // text back.
  const AnimationCurve c = curveFrom("[[0, 1, 0.5, -0.5]]");
  EXPECT_EQ(FieldCodec<AnimationCurve>::write(c), Json::parse("[[0, 1, 0.5, -0.5]]"));
}

// Gives each test its own engine, with helpers to load a scene from text, advance it and look at
// the result.
class EffectsTest : public ::testing::Test {
 protected:
  // The component types have to be registered before `load`, since the scene text refers to them
  // by name.
  void SetUp() override {
    registerEngineComponents();
    fx::registerEffectsComponents();
    log().clear();
  }
  // `objects` is the inside of a JSON list, its entries parted by commas and without the brackets;
  // `templates` is a whole JSON object keyed by template name.
  void load(const std::string& objects, const std::string& templates = "{}") {
    engine.loadSceneFromText(
        "T", R"({"templates": )" + templates + R"(, "objects": [)" + objects + "]}", "t.json");
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kDt);
  }
  // Takes two frames, one with the key down and one with it up, so that pressing the same key
  // again counts as a new press. Tests that count time must include both.
  void key(const std::string& name) {
    queueInput(engine, {InputEvent::Kind::KeyDown, 0, 0, name});
    engine.frame(kDt);
    queueInput(engine, {InputEvent::Kind::KeyUp, 0, 0, name});
    engine.frame(kDt);
  }
  // Leaves out objects already marked for destruction, which can still be in the engine's list.
  int count(const std::string& name) const {
    int n = 0;
    for (GameObject* o : engine.allObjects())
      if (o->name == name && !o->destroyPending()) ++n;
    return n;
  }
  Engine engine;
};

// C starts with a z speed of 5 so that the test can tell adding to a quad's speed from overwriting
// it.
const char* kBlackHole = R"(
  {"name": "Hole", "components": [{"type": "AccelerateBlackHole", "Quads": ["Hole/A", "Hole/B", "Hole/C"]}],
   "children": [{"name": "A", "components": [{"type": "Spin"}]}, {"name": "B", "components": [{"type": "Spin"}]},
                {"name": "C", "components": [{"type": "Spin", "Speed": [0, 0, 5]}]}]})";

TEST_F(EffectsTest, TheBlackHoleGrowsSpinsUpAndIsGoneAfterItsDestroyTime) {
  load(kBlackHole);
  GameObject* hole = engine.FindPath("Hole");
  auto* spinC = engine.FindPath("Hole/C")->GetComponent<fx::Spin>();
  frames(1);
  EXPECT_NEAR(hole->transform.localScale.x, 0.1f, 1e-4) << "it starts at the start scale";
  frames(57);  // 58 frames: still there just before its second
  ASSERT_TRUE(engine.FindPath("Hole"));
  // Every frame adds 0.01 to every axis of each quad's speed.
  EXPECT_NEAR(spinC->Speed.x, 0.58f, 1e-4);
  // 58 frames of 0.01 on top of the 5 it was loaded with.
  EXPECT_NEAR(spinC->Speed.z, 5.58f, 1e-4);
  // Copied while the hole still exists: the checks at the end of the test run after it is
  // destroyed, when `hole` must no longer be used.
  const float s = hole->transform.localScale.x;
  // 57 frames are 0.95 s of the 3 s growth: 0.1 + 2.9 * 0.95 / 3 is about 1.018.
  EXPECT_NEAR(s, 0.1f + 2.9f * (57 * kDt) / 3, 0.02f) << "the grow steps follow game time";
  EXPECT_EQ(hole->transform.localScale, Vec3(s)) << "uniform";
  frames(3);
  // Gone after one second, about a third of the way to its end scale (0.1 + 2.9 / 3).
  EXPECT_EQ(engine.FindPath("Hole"), nullptr);
  EXPECT_GT(s, 1.0f);
  EXPECT_LT(s, 1.1f);
}

TEST_F(EffectsTest, TheBlackHoleStopsGrowingAtItsEndScaleAndNeedsThreeQuads) {
  // Replacing zero characters inserts the settings just before "Quads". The long destroy time
  // keeps the hole alive through the 90 frames run here.
  load(std::string(kBlackHole)
           .replace(std::string(kBlackHole).find("\"Quads\""), 0,
                    "\"scaleRange\": [1, 2], \"scaleTime\": 0.5, \"destroyTime\": 10, "));
  frames(60);
  const float s = engine.FindPath("Hole")->transform.localScale.x;
  EXPECT_GE(s, 2.f);
  // Growing from 1 to 2 in 0.5 s is 0.04 for each 0.02 s step, so one step too far ends below
  // 2.05.
  EXPECT_LT(s, 2.05f) << "the last step may pass the end scale by one physics step";
  frames(30);
  EXPECT_EQ(engine.FindPath("Hole")->transform.localScale.x, s) << "no more steps once there";

  EXPECT_THROW(
      load(R"({"name": "H", "components": [{"type": "AccelerateBlackHole", "Quads": []}]})"),
      SceneError);
}

TEST_F(EffectsTest, TheSpawnerStopsForGoodAfterItsCurvesLastKey) {
  // A copy 0.25 s after the last while the clock is within the curve's second: at 0.25, 0.5, 0.75.
  load(
      R"({"name": "Spawner", "position": [2, 1, 0], "components": [{"type": "Spawner", "pref_Obj": "Spark",
          "curveInterval": [[0, 0.25], [1, 0.25]]}]})",
      R"({"Spark": {"name": "Spark", "rotation": [0, 0, 30]}})");
  // The 30th frame runs with the clock at 29/60 s, just short of 0.5, so only the copy of 0.25 s
  // is out.
  frames(30);
  const int halfway = count("Spark");
  EXPECT_EQ(halfway, 1);
  frames(600);
  EXPECT_EQ(count("Spark"), 3) << "three in the curve's second, none after it";
  for (GameObject* o : engine.allObjects())
    if (o->name == "Spark") {
      EXPECT_NEAR(glm::distance(o->transform.position(), Vec3(2, 1, 0)), 0, 1e-5)
          << "at the spawner";
      EXPECT_NEAR(o->transform.localEulerAngles().z, 30, 1e-3)
          << "with the template's own rotation";
    }
}

TEST_F(EffectsTest, TheEffectViewerWrapsBothWaysAndKeepsOneEffect) {
  load(
      R"({"name": "Viewer", "components": [{"type": "SpawnParticles", "particles": ["E0", "E1", "E2"]}]})",
      R"({"E0": {"name": "E0", "position": [0, 1, 0]}, "E1": {"name": "E1"}, "E2": {"name": "E2", "position": [0, -2, 0]}})");
  auto* viewer = engine.FindPath("Viewer")->GetComponent<fx::SpawnParticles>();
  frames(1);
  // Stops the test here on failure, because the next check dereferences the object it finds.
  ASSERT_EQ(count("E0"), 1);
  EXPECT_EQ(engine.FindPath("E0")->transform.position(), Vec3(0, 1, 0))
      << "at the template's own position";
  key("Down");  // from the first to the last
  EXPECT_EQ(viewer->index, 2);
  EXPECT_EQ(count("E0") + count("E1"), 0);
  EXPECT_EQ(count("E2"), 1);
  EXPECT_EQ(engine.FindPath("E2")->transform.position(), Vec3(0, -2, 0));
  key("Up");  // from the last to the first
  EXPECT_EQ(viewer->index, 0);
  EXPECT_EQ(count("E0"), 1);
  EXPECT_EQ(count("E2"), 0);
  viewer->Next();  // the on-screen arrows
  frames(1);
  EXPECT_EQ(viewer->index, 1);
  // The sum over all three names shows that the previous effect was removed when the new one
  // appeared.
  EXPECT_EQ(count("E1") + count("E0") + count("E2"), 1);
  key("Left");  // not a key the viewer uses
  EXPECT_EQ(viewer->index, 1);
}

TEST_F(EffectsTest, TheLightWaitsItsDelayThenFollowsItsCurveLoopingOrGoingOut) {
  // Up from 0 to 1 over 0.5 s; looping starts it over at the default, the other goes out.
  const std::string curve = R"("lightIntenseCurve": [[0, 0, 2, 2], [0.5, 1, 2, 2]])";
  load(
      R"({"name": "Loop", "components": [{"type": "Light", "intensity": 0.3}, {"type": "LightAnimation", )" +
      curve +
      R"(, "m_LoopAnimation": true, "m_DefaultIntensity": 0.2, "delay": 0.5}]},
          {"name": "Once", "components": [{"type": "Light"}, {"type": "LightAnimation", )" +
      curve +
      R"(, "disableOnAnimEnd": true}]},
          {"name": "Held", "components": [{"type": "Light"}, {"type": "LightAnimation", )" +
      curve + R"(}]})");
  auto* loop = engine.FindPath("Loop")->GetComponent<Light>();
  auto* once = engine.FindPath("Once")->GetComponent<Light>();
  auto* held = engine.FindPath("Held")->GetComponent<Light>();
  // Checked before any frame has run, so loading alone must already have switched the light off.
  EXPECT_FALSE(loop->enabled()) << "off during its delay";
  frames(15);
  EXPECT_FALSE(loop->enabled());
  EXPECT_EQ(loop->intensity, 0.3f) << "untouched while off";
  EXPECT_NEAR(once->intensity, 14 * kDt * 2, 1e-4) << "the curve at the clock of the last frame";
  // 35 frames in all, about 0.58 s, which is past both the 0.5 s delay and the 0.5 s curve.
  frames(20);
  EXPECT_TRUE(loop->enabled()) << "on after its delay";
  EXPECT_FALSE(once->enabled()) << "out at its end";
  EXPECT_TRUE(held->enabled());
  const float last = held->intensity;
  // Not compared with 1, as the last frame on the curve may fall short of its end; one frame
  // changes the value by about 0.033.
  EXPECT_GT(last, 0.9f);
  frames(60);
  EXPECT_EQ(held->intensity, last) << "neither looping nor going out: it keeps the last value";
  // The looping one passes through its default each time it starts over.
  bool sawDefault = false;
  // 40 frames last 0.67 s, longer than the curve, so a restart falls among them wherever the loop
  // stands now. The light is looked at after every frame because the default does not last.
  for (int i = 0; i < 40; ++i) {
    frames(1);
    sawDefault = sawDefault || loop->intensity == 0.2f;
  }
  EXPECT_TRUE(sawDefault);
}

TEST_F(EffectsTest, TheRotorTurnsAllTheWayRoundAndTheSpinTurnsAboutItsOwnAxes) {
  // 3 degrees a frame at full speed; the curve reaches full speed at once.
  load(
      R"({"name": "Fan", "rotation": [20, 0, 0], "components": [{"type": "Rotator", "speed": 3, "curve": [[0, 1]]}]},
          {"name": "Top", "rotation": [0, 0, 90], "components": [{"type": "Spin", "Speed": [0, 0, 1]}]},
          {"name": "Turntable", "components": [{"type": "CameraRotate_forDemo", "speed": 60}]})");
  frames(90);  // 270 degrees: past the 90 where read-back Euler angles fold
  // Turning a forward vector avoids reading Euler angles back, which would be ambiguous at this
  // yaw.
  const Vec3 f = engine.FindPath("Fan")->transform.rotation() * Vec3(0, 0, 1);
  EXPECT_NEAR(f.x, -1, 1e-3) << "yaw 270: forward points along -x";
  // The 20 degrees of pitch in the scene would leave about 0.34 here if they were kept.
  EXPECT_NEAR(f.y, 0, 1e-3) << "pitch and roll are set to 0";
  // 1.5 s of 0.02 s steps, one degree each, about z.
  EXPECT_NEAR(engine.FindPath("Top")->transform.localEulerAngles().z, 90 + 75, 0.6);
  // The turntable turns the other way, 60 degrees a second: 90 degrees in 1.5 s.
  const Vec3 t = engine.FindPath("Turntable")->transform.rotation() * Vec3(0, 0, 1);
  // A yaw of -90 degrees points the same way as the fan's 270, hence the same expected value.
  EXPECT_NEAR(t.x, -1, 1e-3);
}

}  // namespace

// With an idle system ahead of the playing one, a search that stopped at the first system it met
// would remove the effect too early.
TEST_F(EffectsTest, AOneShotEffectStaysWhileAnySystemOnItOrBelowItPlays) {
  // Idle systems come first in every case; the one still playing is found wherever it sits.
  const std::string idle = R"({"type": "ParticleSystem", "playOnAwake": false})";
  const std::string playing =
      R"({"type": "ParticleSystem", "looping": false, "duration": 0.5, "startLifetime": 0.2})";
  const std::string controller = R"({"type": "Particle_Controller", "destoryAfterEndPlay": true})";
  const struct Case {
    const char* what;
    std::string object;
  } cases[] = {
      {"the second system on the object itself",
       R"({"name": "Fx", "components": [)" + controller + "," + idle + "," + playing + "]}"},
      {"the second child's",
       R"({"name": "Fx", "components": [)" + controller + "," + idle + R"(], "children": [
           {"name": "A", "components": [)" + idle + R"(]}, {"name": "B", "components": [)" + playing + "]}]}"},
      {"a grandchild under an idle child",
       R"({"name": "Fx", "components": [)" + controller + R"(], "children": [
           {"name": "A", "components": [)" + idle + R"(], "children": [
             {"name": "Deep", "components": [)" + idle + "," + playing + "]}]}]}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(c.object);
    frames(30);
    EXPECT_NE(engine.FindPath("Fx"), nullptr) << "kept while one of its systems plays";
    // One second in all, 0.3 s more than the 0.7 s the playing system needs.
    frames(30);  // emission stops at 0.5 s and the last particles live 0.2 s
    EXPECT_EQ(engine.FindPath("Fx"), nullptr) << "gone once every system has finished";
  }
}
