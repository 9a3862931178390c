// Animation state machines: transitions, exit times, keyframe tracks, frozen time, asset errors.
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/anim/Animator.h"
#include "platform/automation/Dump.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/standard/Standard.h"
#include "platform/render/SpriteRenderer.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// idle loops a position and a colour; walk steps a sprite and hides Mouth; run leaves by exit time;
// lit is reached from any state.
const char* kMachine = R"(// comments are allowed
{
  "parameters": {"mode": {"type": "int"}, "on": {"type": "bool"}},
  "states": {
    "idle": {"duration": 1, "loop": true, "tracks": [
      {"target": "", "position": [[0, [0, 0, 0]], [1, [2, 4, 0]]]},
      {"target": "Mouth/Open", "color": [[0, [1, 0, 0, 1]], [1, [0, 0, 1, 0]]]}]},
    "walk": {"duration": 0.5, "tracks": [
      {"target": ".", "sprite": [[0, "a.svg"], [0.25, "b.svg"]]},
      {"target": "Mouth", "active": [[0, true], [0.25, false]]}]},
    "run": {"duration": 0.5},
    "lit": {"duration": 0.5}
  },
  "transitions": [
    {"from": "idle", "to": "walk", "conditions": [{"param": "mode", "equals": 1}]},
    {"from": "walk", "to": "run", "conditions": [{"param": "mode", "greater": 1}]},
    {"from": "any", "to": "lit", "conditions": [{"param": "on", "is": true}]},
    {"from": "lit", "to": "idle", "conditions": [{"param": "on", "is": false}]},
    {"from": "run", "to": "idle", "exitTime": true}
  ]
})";

// The controller name is spliced between two raw literals without escaping, so it must be a plain
// file name with no quote or backslash in it. A and Open carry a SpriteRenderer while Mouth,
// between them, has none; the missing-target test depends on that gap.
std::string sceneWith(const std::string& controller) {
  return R"({"objects": [{"name": "A", "components": [{"type": "SpriteRenderer", "sprite": "x.svg"},
    {"type": "Animator", "controller": ")" +
         controller + R"("}],
    "children": [{"name": "Mouth", "children": [{"name": "Open", "components": [{"type": "SpriteRenderer"}]}]}]}]})";
}

// Gives each test its own temporary asset folder and an engine rooted there. A controller has to
// be written under animators before the scene that names it is loaded, because the scene text
// holds only the file name.
class AnimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id together with the suite and test names keeps folders apart when several tests
    // run at once in separate processes.
    dir = fs::temp_directory_path() / (std::string("anim_test_") + std::to_string(::getpid()) + "_" +
                                       info->test_suite_name() + "_" + info->name());
    fs::create_directories(dir / "animators");
    registerEngineComponents();
    // The log is reached without going through the engine, so lines left by an earlier test in the
    // same process would otherwise be counted by errors().
    log().clear();
    engine = std::make_unique<Engine>(dir);
  }
  void TearDown() override {
    // The engine is destroyed before its root folder is deleted, so it never runs with its assets
    // gone.
    engine.reset();
    fs::remove_all(dir);
  }
  // Stores the text and returns its full path. The stream is a temporary that is flushed and
  // closed at the end of its statement, so the file is complete before a caller loads it.
  fs::path write(const std::string& name, const std::string& text) const {
    const fs::path p = dir / "animators" / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  /// Loads the test scene with its Animator playing `controller` and runs the first frame's start.
  Animator* load(const std::string& controller) {
    engine->loadSceneFromText("Test", sceneWith(controller), "test.json");
    // The animator belongs to the engine's scene, not to the caller. Tests that load again take a
    // new pointer each time.
    return engine->FindPath("A")->GetComponent<Animator>();
  }
  Animator* machine() { return load(write("machine.json", kMachine).filename().string()); }
  GameObject* obj(const std::string& path) const { return engine->FindPath(path); }
  // Copies the text of the Error lines in log order. The result is a snapshot: a later clear or a
  // new error does not alter a vector already returned, so each check calls this again.
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const auto& l : log().lines())
      if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
  }

  fs::path dir;
  std::unique_ptr<Engine> engine;
};

// Compares each component within 1e-4, since blended values are float results that need not match
// a decimal literal exactly.
void expectNear(Vec3 got, Vec3 want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
  EXPECT_NEAR(got.z, want.z, 1e-4f);
}

}  // namespace

// Walks the machine through idle, walk, run, lit and back to idle by parameters alone. The step of
// 0.125 s is an exact binary fraction, so summed state times carry no rounding error and can be
// compared directly.
TEST_F(AnimTest, IntAndBoolParametersDriveTransitionsAtTheNextUpdate) {
  Animator* a = machine();
  ASSERT_NE(a->controllerAsset(), nullptr);
  engine->frame(0.125f);
  EXPECT_EQ(a->currentState(), "idle");
  a->SetInteger("mode", 1);
  EXPECT_EQ(a->currentState(), "idle") << "parameters act at the next update";
  EXPECT_EQ(a->GetInteger("mode"), 1);
  engine->frame(0.125f);
  EXPECT_EQ(a->currentState(), "walk");
  // The frame that takes a transition does not add its own 0.125 s to the new state, which
  // therefore starts at exactly 0.
  EXPECT_EQ(a->stateTime(), 0);
  a->SetInteger("mode", 2);
  engine->frame(0.125f);
  EXPECT_EQ(a->currentState(), "run");

  // An "any" transition fires from every state but never re-enters its own target.
  a->SetBool("on", true);
  EXPECT_TRUE(a->GetBool("on"));
  engine->frame(0.125f);
  EXPECT_EQ(a->currentState(), "lit");
  engine->frame(0.125f);
  engine->frame(0.125f);
  EXPECT_EQ(a->currentState(), "lit");
  // The entering frame leaves the time at 0 and the two after it add 0.125 each. If the condition,
  // which still holds, had entered lit again, the time would have gone back to 0 instead of
  // reaching 0.25.
  EXPECT_FLOAT_EQ(a->stateTime(), 0.25f);
  a->SetBool("on", false);
  engine->frame(0.125f);
  EXPECT_EQ(a->currentState(), "idle");
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty vector.
  EXPECT_TRUE(errors().empty()) << errors().front();
}

// Tries each operator on both sides of its boundary. With a threshold of 2, both "greater" and
// "less" refuse the value 2 itself, so these comparisons are strict.
TEST_F(AnimTest, ConditionOperatorsCompareIntParameters) {
  struct Case {
    const char* op;
    int threshold, value;
    bool fires;
  } cases[] = {{"equals", 2, 2, true},  {"equals", 2, 3, false},   {"notEquals", 2, 3, true},
               {"notEquals", 2, 2, false}, {"greater", 2, 3, true}, {"greater", 2, 2, false},
               {"less", 2, 1, true},    {"less", 2, 2, false}};
  int n = 0;
  for (const auto& c : cases) {
    // A new file name per case makes sure that each load reads its own text and not something kept
    // under an earlier name.
    const std::string file = "ops" + std::to_string(n++) + ".json";
    // The literal stops just after the opening quote of the operator's key, and the next piece
    // supplies the closing one. The first row produces {"param": "p", "equals": 2}.
    write(file, std::string(R"({"parameters": {"p": {"type": "int", "default": 0}},
      "states": {"a": {}, "b": {}},
      "transitions": [{"from": "a", "to": "b", "conditions": [{"param": "p", ")") +
                    c.op + "\": " + std::to_string(c.threshold) + "}]}]}");
    Animator* a = load(file);
    // The value is set before the only frame of the case, so the transition is judged on it and
    // not on the default 0, which would already satisfy "less" than 2.
    a->SetInteger("p", c.value);
    engine->frame(0.125f);
    EXPECT_EQ(a->currentState(), c.fires ? "b" : "a") << c.op << " " << c.threshold << " with " << c.value;
  }
}

TEST_F(AnimTest, ExitTimeWaitsForTheStateToPlayOnce) {
  Animator* a = machine();
  engine->frame(0.125f);
  // A direct Play starts the state at 0 before the frame begins, so the next frame counts in full.
  // Three frames give 0.375 s and the fourth reaches 0.5 s, which is enough to leave: the exit
  // needs the duration reached, not passed.
  a->Play("run");
  for (int i = 0; i < 3; ++i) engine->frame(0.125f);
  EXPECT_EQ(a->currentState(), "run") << "0.375 s of a 0.5 s state";
  engine->frame(0.125f);
  EXPECT_EQ(a->currentState(), "idle");
}

TEST_F(AnimTest, PlayJumpsToAStateAndPosesItAtOnce) {
  Animator* a = machine();
  engine->frame(0.25f);
  a->Play("walk");
  EXPECT_EQ(a->currentState(), "walk");
  EXPECT_EQ(a->stateTime(), 0);
  // No frame runs between Play and this check, so the sprite must have been set inside Play
  // itself. The scene started with x.svg; a.svg comes from the key at time 0.
  EXPECT_EQ(obj("A")->GetComponent<SpriteRenderer>()->sprite, "a.svg");

  // Calls the same operation by its name with a string argument. The machine is in walk at this
  // point, so ending in idle shows that the call got through.
  Engine::callOperation(*a, "Play", std::string("idle"));
  EXPECT_EQ(a->currentState(), "idle");

  a->Play("nowhere");
  EXPECT_EQ(a->currentState(), "idle");
  // An unknown state is refused with a single error that names both the object and the state, and
  // the current state is kept.
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("'A'"), std::string::npos) << errors()[0];
  EXPECT_NE(errors()[0].find("nowhere"), std::string::npos) << errors()[0];
}

TEST_F(AnimTest, LinearKeysBlendAndLoopingWraps) {
  machine();
  SpriteRenderer* open = obj("A/Mouth/Open")->GetComponent<SpriteRenderer>();
  engine->frame(0.5f);
  // Half a second is halfway between the keys (0, 0, 0) and (2, 4, 0), giving (1, 2, 0). The
  // colour goes from (1, 0, 0, 1) to (0, 0, 1, 0) over the same second, so red, blue and alpha all
  // meet at 0.5.
  expectNear(obj("A")->transform.localPosition, {1, 2, 0});
  EXPECT_NEAR(open->color.r, 0.5f, 1e-4f);
  EXPECT_NEAR(open->color.b, 0.5f, 1e-4f);
  EXPECT_NEAR(open->color.a, 0.5f, 1e-4f);
  engine->frame(0.75f);  // 1.25 s into a 1 s loop
  // 0.5 + 0.75 = 1.25 s wraps to 0.25 s, and a quarter of (2, 4, 0) is (0.5, 1, 0).
  expectNear(obj("A")->transform.localPosition, {0.5f, 1, 0});
}

TEST_F(AnimTest, SpriteAndActiveKeysStepAndHoldAtTheEnd) {
  Animator* a = machine();
  SpriteRenderer* body = obj("A")->GetComponent<SpriteRenderer>();
  engine->frame(0.125f);
  a->Play("walk");
  engine->frame(0.125f);
  // At 0.125 s the key at 0.25 s has not been reached, so the first sprite stays whole; sprites
  // and active flags switch at a key and are not blended.
  EXPECT_EQ(body->sprite, "a.svg");
  EXPECT_TRUE(obj("A/Mouth")->activeSelf());
  engine->frame(0.125f);
  // The state time is now exactly 0.25 s, so a key already applies at its own time.
  EXPECT_EQ(body->sprite, "b.svg");
  EXPECT_FALSE(obj("A/Mouth")->activeSelf());
  // No track touches Open. It is inactive only because its parent Mouth was switched off, hence
  // the check on the hierarchy and not on its own flag.
  EXPECT_FALSE(obj("A/Mouth/Open")->activeInHierarchy());
  engine->frame(0.125f);  // walk does not loop; its last keys hold
  EXPECT_EQ(body->sprite, "b.svg");
  EXPECT_FALSE(obj("A/Mouth")->activeSelf());
}

TEST_F(AnimTest, TimeScaleZeroFreezesStateTimeAndPose) {
  Animator* a = machine();
  engine->frame(0.25f);
  // Taken by value, so it keeps the pose at 0.25 s, (0.5, 1, 0), whatever later frames do to the
  // transform.
  const Vec3 held = obj("A")->transform.localPosition;
  engine->clock().timeScale = 0;
  // This condition would take idle to walk at the next update. While time stands still the
  // transition waits as well; the value is kept and acts on the first frame after the scale
  // returns to 1.
  a->SetInteger("mode", 1);
  for (int i = 0; i < 3; ++i) engine->frame(0.25f);
  EXPECT_EQ(a->currentState(), "idle");
  EXPECT_FLOAT_EQ(a->stateTime(), 0.25f);
  expectNear(obj("A")->transform.localPosition, held);
  engine->clock().timeScale = 1;
  engine->frame(0.25f);
  EXPECT_EQ(a->currentState(), "walk");
}

TEST_F(AnimTest, DumpShowsStateAndEveryParameter) {
  Animator* a = machine();
  a->SetInteger("mode", 7);
  // dumpState needs a function that gives a Vec2 for an object; these checks do not look at
  // positions, so a constant will do. No frame has run, yet the dump shows 7: the value is stored
  // at once and only its effect waits for an update.
  const Json d = dumpState(*engine, [](const GameObject*) { return Vec2(0, 0); });
  const Json& fields = d["objects"][0]["components"]["Animator"];
  EXPECT_EQ(fields["controller"], "machine.json");
  EXPECT_EQ(fields["state"], "idle");
  // The whole object is compared, so "on", which was never set, must be listed with its starting
  // value false.
  EXPECT_EQ(fields["parameters"], Json::parse(R"({"mode": 7, "on": false})"));
}

TEST_F(AnimTest, UnknownOrMistypedParameterLogsOneLineAndChangesNothing) {
  Animator* a = machine();
  a->SetInteger("nope", 3);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("'A'"), std::string::npos) << errors()[0];
  EXPECT_NE(errors()[0].find("'nope'"), std::string::npos) << errors()[0];
  // Cleared so that the next size check counts the second mistake alone.
  log().clear();
  a->SetBool("mode", true);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("'mode'"), std::string::npos) << errors()[0];
  // Writing a bool to an int parameter is refused and not converted: mode stays 0 instead of
  // becoming 1, which would have sent the next frame to walk.
  EXPECT_EQ(a->GetInteger("mode"), 0);
  EXPECT_FALSE(a->GetBool("on"));
  engine->frame(0.125f);
  EXPECT_EQ(a->currentState(), "idle");
}

TEST_F(AnimTest, BadAssetsNameTheFileAndField) {
  // Each row pairs a faulty asset with text its message must contain, mostly the path to the
  // field. With key times 0.5 and 0.2 the blame falls on position[1], the key that goes back; with
  // a 0.2 s duration and a key at 0.5 it falls on the state's duration, not on the track.
  struct Case {
    const char* text;
    const char* field;  // or the start of the message when the whole file is bad
  } cases[] = {
      {R"({"states": {"a": {}}, "transitions": [{"from": "a", "to": "b"}]})", "transitions[0].to: unknown state 'b'"},
      {R"({"states": {"a": {}}, "transitions": [{"from": "c", "to": "a"}]})", "transitions[0].from: unknown state 'c'"},
      {R"({"states": {"a": {"tracks": [{"position": [[0.5, [0, 0, 0]], [0.2, [1, 1, 1]]]}]}}})",
       "states.a.tracks[0].position[1]: key times must not go back"},
      {R"({"states": {"a": {"tracks": [{"sprite": [[0, "x.svg", 3]]}]}}})", "states.a.tracks[0].sprite[0]"},
      {R"({"states": {"a": {"tracks": [{"sprite": [[0, "../../x.svg"]]}]}}})",
       "states.a.tracks[0].sprite[0]: sprite \"../../x.svg\" leads out of its folder"},
      {R"({"states": {"a": {"tracks": [{"scale": [[0, [1, 1]]]}]}}})", "states.a.tracks[0].scale[0]"},
      {R"({"states": {"a": {"tracks": [{"color": []}]}}})", "states.a.tracks[0].color"},
      {R"({"states": {"a": {"tracks": [{"wobble": [[0, 1]]}]}}})", "states.a.tracks[0].wobble: unknown track kind"},
      {R"({"states": {"a": {"tracks": [{"position": [[0, [0, 0, 0]]], "scale": [[0, [1, 1, 1]]]}]}}})",
       "states.a.tracks[0]: a track animates one thing"},
      {R"({"states": {"a": {"tracks": [{"target": ".", "active": [[0, false]]}]}}})", "states.a.tracks[0].target"},
      {R"({"states": {"a": {"duration": 0.2, "tracks": [{"rotation": [[0.5, [0, 0, 9]]]}]}}})", "states.a.duration"},
      {R"({"states": {"a": {"duration": "long"}}})", "states.a.duration: expected seconds"},
      {R"({"states": {"a": {"loop": 1}}})", "states.a.loop: expected true or false"},
      {R"({"states": {"a": {"durration": 1}}})", "states.a.durration: unknown field"},
      {R"({"parameters": {"p": {"type": "float"}}, "states": {"a": {}}})", "parameters.p.type"},
      {R"({"parameters": {"p": {"type": "int", "default": true}}, "states": {"a": {}}})", "parameters.p.default"},
      {R"({"parameters": {"p": {"type": "bool"}}, "states": {"a": {}},
          "transitions": [{"from": "a", "to": "a", "conditions": [{"param": "p", "equals": 1}]}]})",
       "transitions[0].conditions[0].equals"},
      {R"({"states": {"a": {}}, "transitions": [{"from": "a", "to": "a", "conditions": [{"param": "q", "is": true}]}]})",
       "transitions[0].conditions[0].param: unknown parameter 'q'"},
      {R"({"states": {"a": {}}, "default": "b"})", "default: unknown state 'b'"},
      {R"({"states": {}})", "states: a controller needs at least one state"},
      {R"({"parameters": {}})", "states: missing"},
      {R"({"states": {"a": {}},)", "syntax error"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "bad" + std::to_string(n++) + ".json";
    const fs::path path = write(name, c.text);
    std::string error;
    EXPECT_EQ(loadAnimatorController(path, error), nullptr) << c.text;
    // Searching backwards from position 0 can match only at 0, so this is a test that the message
    // starts with the file's path.
    EXPECT_EQ(error.rfind(path.string() + ": ", 0), 0u) << error;
    // The wanted text may stand anywhere after that, so a row can give just the field path and
    // leave the wording open.
    EXPECT_NE(error.find(c.field), std::string::npos) << "want '" << c.field << "' in: " << error;
  }
  // A fresh string, so that a message from the table cannot satisfy the check for the absent file.
  std::string error;
  EXPECT_EQ(loadAnimatorController(dir / "animators" / "absent.json", error), nullptr);
  EXPECT_NE(error.find("absent.json: cannot read the file"), std::string::npos) << error;
}

TEST_F(AnimTest, BadAssetLeavesTheAnimatorInertWithOneErrorLine) {
  write("broken.json", R"({"states": {"a": {}}, "transitions": [{"from": "a", "to": "zzz"}]})");
  Animator* a = load("broken.json");
  // The error is already there after loading, before any frame has run.
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("'A'"), std::string::npos) << errors()[0];
  EXPECT_NE(errors()[0].find("broken.json: transitions[0].to"), std::string::npos) << errors()[0];
  EXPECT_EQ(a->controllerAsset(), nullptr);
  // Neither call may add an error although there is no controller to look names up in, and the
  // frames after them must leave the scene's own sprite, x.svg, in place.
  a->SetInteger("state", 1);
  a->Play("a");
  for (int i = 0; i < 3; ++i) engine->frame(0.125f);
  EXPECT_EQ(a->currentState(), "");
  EXPECT_EQ(errors().size(), 1u) << "an inert animator stays quiet";
  EXPECT_EQ(obj("A")->GetComponent<SpriteRenderer>()->sprite, "x.svg");
}

TEST_F(AnimTest, MissingTargetIsReportedOnceAndOtherTracksPlay) {
  // The three tracks fail or work for different reasons: Tail does not exist, Mouth exists but has
  // no SpriteRenderer, and Mouth/Open is valid. The valid one comes last, so it plays only if the
  // failures before it do not stop the rest.
  write("target.json", R"({"states": {"a": {"duration": 1, "tracks": [
    {"target": "Tail", "position": [[0, [0, 0, 0]], [1, [1, 1, 1]]]},
    {"target": "Mouth", "sprite": [[0, "m.svg"]]},
    {"target": "Mouth/Open", "scale": [[0, [2, 2, 2]]]}]}}})");
  load("target.json");
  engine->frame(0.125f);
  engine->frame(0.125f);
  const auto e = errors();
  // Two frames have run, so reporting per frame would give four lines; two means one for each bad
  // track.
  ASSERT_EQ(e.size(), 2u);
  EXPECT_NE(e[0].find("states.a.tracks[0].target: no object 'Tail'"), std::string::npos) << e[0];
  EXPECT_NE(e[1].find("'A/Mouth' has no SpriteRenderer"), std::string::npos) << e[1];
  expectNear(obj("A/Mouth/Open")->transform.localScale, {2, 2, 2});
}

TEST_F(AnimTest, ShippedControllersLoadAndPlay) {
  // Goes through everything in the shipped folder, so whatever is placed there has to load as a
  // controller.
  for (const auto& entry : fs::directory_iterator(fs::path(MIMICAT_ASSET_DIR) / "animators")) {
    std::string error;
    EXPECT_NE(loadAnimatorController(entry.path(), error), nullptr) << error;
  }
  // A second engine rooted at the real assets; the fixture's own engine stays without a scene
  // here.
  Engine game(MIMICAT_ASSET_DIR);
  game.loadSceneFromText("Test", R"({"objects": [
    {"name": "Mouth", "components": [{"type": "SpriteRenderer"}, {"type": "Animator", "controller": "cat_mouth.json"}]},
    {"name": "Body", "components": [{"type": "SpriteRenderer"}, {"type": "Animator", "controller": "cat_body.json"}],
     "children": [{"name": "Dead", "active": false}, {"name": "Dirt"}]},
    {"name": "Shower", "components": [{"type": "Animator", "controller": "shower.json"}],
     "children": [{"name": "Water"}]}]})",
                         "test.json");
  auto* mouth = game.FindPath("Mouth")->GetComponent<Animator>();
  auto* body = game.FindPath("Body")->GetComponent<Animator>();
  auto* shower = game.FindPath("Shower")->GetComponent<Animator>();
  game.frame(0.125f);
  EXPECT_EQ(shower->currentState(), "off");

  // Chewing finishes its 0.6 s bite after the mouth is told to close.
  mouth->SetInteger("state", 2);
  body->SetInteger("state", 3);
  shower->SetBool("ShowerOn", true);
  game.frame(0.125f);
  EXPECT_EQ(mouth->currentState(), "chew");
  EXPECT_EQ(shower->currentState(), "on");
  mouth->SetInteger("state", 0);
  // The frame that entered chew left its time at 0. Four more frames make 0.5 s, short of 0.6; the
  // fifth makes 0.625 s and lets the mouth close.
  for (int i = 0; i < 4; ++i) game.frame(0.125f);
  EXPECT_EQ(mouth->currentState(), "chew");
  game.frame(0.125f);
  EXPECT_EQ(mouth->currentState(), "closed");
  EXPECT_EQ(game.FindPath("Mouth")->GetComponent<SpriteRenderer>()->color.a, 0.f) << "closed shows the face's own smile";
  // Broken bones leave the dead cat's picture in place of the living one.
  EXPECT_EQ(game.FindPath("Body")->GetComponent<SpriteRenderer>()->color.a, 0.f);
  EXPECT_TRUE(game.FindPath("Body/Dead")->activeSelf());
  EXPECT_FALSE(game.FindPath("Body/Dirt")->activeSelf());
  // Leaving the broken-bones pose has to undo two changes within one frame: the body's alpha
  // returns to 1 and the Dead child is switched off again.
  body->SetInteger("state", 1);
  game.frame(0.125f);
  EXPECT_EQ(game.FindPath("Body")->GetComponent<SpriteRenderer>()->color.a, 1.f) << "idle brings the living cat back";
  EXPECT_FALSE(game.FindPath("Body/Dead")->activeSelf());
}
