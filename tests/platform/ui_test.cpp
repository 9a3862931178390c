// UI presses and drags, object operations in wired events, particle bursts, and the screen fade.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/ParticleSystem.h"
#include "platform/input/Input.h"
#include "platform/standard/Standard.h"
#include "platform/render/ScreenFade.h"
#include "platform/ui/Ui.h"

using namespace eng;

namespace {

// Calls that wired events have made on Probe, in order. The scene text creates the Probe, so the
// tests read its calls here instead of through a pointer. SetUp empties the list, which would
// otherwise carry over from the test before.
std::vector<std::string> g_calls;

class Probe : public Component {
 public:
  // The scene's "Probe.Down" is resolved by these strings: the part before the dot is the name
  // given to the registry in SetUp, the part after it the name given here. Renaming either means
  // changing the JSON below too.
  static void describe(Describe<Probe>& d) {
    d.op("Down", &Probe::Down).op("Up", &Probe::Up).op("Drag", &Probe::Drag);
  }
  void Down() { g_calls.push_back("down"); }
  void Up() { g_calls.push_back("up"); }
  void Drag() { g_calls.push_back("drag"); }
};

class UiTest : public ::testing::Test {
 protected:
  // The component types have to be registered before the scene text is loaded, because the text
  // refers to them by name.
  void SetUp() override {
    registerEngineComponents();
    registry().add<Probe>("Probe");
    g_calls.clear();
    installStandardSystems(engine);
    // Pad is anchored and pivoted at zero, so it covers x 0 to 100 and y 0 to 100: (50, 50) is on
    // it and (300, 500) is not. Lamp starts inactive so that the second onDown entry has a visible
    // effect.
    engine.loadSceneFromText("UI", R"({"objects": [
      {"name": "P", "components": [{"type": "Probe"}]},
      {"name": "Lamp", "active": false},
      {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
        {"name": "Pad", "position": [0, 0, 0], "components": [
          {"type": "RectTransform", "anchor": [0, 0], "pivot": [0, 0], "size": [100, 100]},
          {"type": "PointerEvents", "dragStep": 10,
           "onDown": [{"target": "P", "call": "Probe.Down"}, {"target": "Lamp", "call": "GameObject.SetActive", "arg": true}],
           "onUp": [{"target": "P", "call": "Probe.Up"}],
           "onDrag": [{"target": "P", "call": "Probe.Drag"}]}]}]}]})",
                              "ui.json");
  }
  // Queues one pointer event and runs one frame, so the wired calls have been made by the time it
  // returns. The empty braces stand in the key's place, which pointer events don't use.
  void input(InputEvent::Kind k, float x, float y) {
    eng::queueInput(engine, {k, x, y, {}});
    engine.frame(1.f / 60);
  }
  Engine engine;
};

}  // namespace

TEST_F(UiTest, PressDragAndReleaseAnywhere) {
  input(InputEvent::Kind::PointerDown, 50, 50);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"down"}));
  EXPECT_TRUE(engine.FindPath("Lamp")->activeSelf()) << "object operations run from wired events";
  input(InputEvent::Kind::PointerMove, 55, 50);  // under one step: nothing
  // 12 px from the press at x 50, past the dragStep of 10, where the move to 55 was only 5 px
  // away.
  input(InputEvent::Kind::PointerMove, 62, 50);
  input(InputEvent::Kind::PointerMove, 300, 500);  // far outside the pad, still its drag
  input(InputEvent::Kind::PointerUp, 300, 500);
  // The jump from (62, 50) to (300, 500) is about 509 px, some fifty steps, yet it adds a single
  // "drag": a move reports one drag at most, however far it goes.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"down", "drag", "drag", "up"}));
  g_calls.clear();
  input(InputEvent::Kind::PointerDown, 300, 500);  // a press that starts elsewhere
  // Letting go over the pad means nothing to it, since the press did not begin there.
  input(InputEvent::Kind::PointerUp, 50, 50);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(UiTest, ParticleBurstsAndOneShotDuration) {
  GameObject* o = engine.CreateObject("Sparks");
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->playOnAwake = false;
  ps->looping = false;
  ps->duration = 0.5f;
  // With no steady emission the burst is the sole source, so the counts below can be exact.
  ps->emissionRate = 0;
  ps->burstCount = 12;
  // Longer than the run below, so no particle of the burst dies before the last count.
  ps->startLifetime = 2;
  ps->Play();
  // The burst comes out inside Play itself; no frame has run yet.
  EXPECT_EQ(ps->particleCount(), 12);
  // 40 frames are about 0.67 s, past the 0.5 s duration but well short of the 2 s lifetime.
  for (int i = 0; i < 40; ++i) engine.frame(1.f / 60);
  EXPECT_FALSE(ps->isEmitting()) << "a one-shot system stops after its duration";
  EXPECT_EQ(ps->particleCount(), 12) << "live particles play out";
}

TEST_F(UiTest, EmissionTakesOnlyWhatFits) {
  GameObject* o = engine.CreateObject("Sparks");
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->emissionRate = 0;
  ps->maxParticles = 50;
  // Lines logged during set-up would upset the exact line count below.
  log().clear();
  ps->Emit(2147483647);
  EXPECT_EQ(ps->particleCount(), 50);
  ASSERT_EQ(log().lines().size(), 1u);
  // The message gives the number asked for, the limit it exceeds and the number emitted. Here that
  // is the room left: maxParticles 50 less 0 live ones.
  EXPECT_NE(log().lines()[0].text.find("Emit(2147483647) is more than 10000 particles; emitting the 50"),
            std::string::npos)
      << log().lines()[0].text;
  ps->Emit(10);  // full: nothing more, and nothing to say
  EXPECT_EQ(ps->particleCount(), 50);
  EXPECT_EQ(log().lines().size(), 1u);

  // Values set by code past the caps are held to them.
  ps->Clear();
  ps->maxParticles = 2000000000;
  // At 1/60 s this asks for about 33 million particles in a single frame, so the count can only
  // come out right if the cap is applied while emitting.
  ps->emissionRate = 2e9f;
  engine.frame(1.f / 60);
  EXPECT_EQ(ps->particleCount(), ParticleSystem::kMaxParticles);
  ps->Emit(2000000000);
  EXPECT_EQ(ps->particleCount(), ParticleSystem::kMaxParticles);
}

TEST_F(UiTest, FadeLoadsTheSceneUnderFullOpacityAndFadesBackIn) {
  engine.clock().timeScale = 0;  // the fade runs on real time
  // The last argument works as opacity per second: at 0.5 the fade takes 2 s to cover the screen
  // and 2 s to clear it, and the frame counts below follow from that.
  ScreenFade::FadeTo("UI2", {0, 0, 0, 1}, 0.5f);
  engine.loadSceneFromText("UI", R"({"objects": [{"name": "Old"}]})", "a.json");
  // An assertion, not an expectation, because the lines below dereference the active fade.
  ASSERT_NE(ScreenFade::active(), nullptr) << "the fade outlives scene loads";
  // Loading "UI2" from the asset folder fails here: the fade must go on regardless.
  for (int i = 0; i < 60; ++i) engine.frame(1.f / 60);
  EXPECT_NEAR(ScreenFade::active()->opacity, 0.5f, 0.01f);
  // 122 frames in total, about 2.03 s: two frames more than full opacity needs, so rounding in the
  // summed frame times cannot leave the fade just short of turning.
  for (int i = 0; i < 62; ++i) engine.frame(1.f / 60);
  EXPECT_EQ(ScreenFade::active()->phase, ScreenFade::Phase::In);
  EXPECT_TRUE(log().contains("no scene 'UI2' (scenes/UI2.json)"));
  for (int i = 0; i < 122; ++i) engine.frame(1.f / 60);
  // After 244 frames, about 4.07 s, both halves are over and the fade has removed itself.
  EXPECT_EQ(ScreenFade::active(), nullptr);
}

// "Jump" is Space or Up: either key presses it, and a second key while one holds it is no
// new press, nor is letting go of one while the other holds it a release.
TEST(NamedButtonTest, JumpIsSpaceOrUp) {
  // One key event and the three answers "Jump" must give in the frame that receives it.
  struct Step {
    const char* key;
    bool down;
    bool pressed, held, released;
  };
  // The first four rows overlap the keys: Up presses, Space joins silently, Up leaves while Space
  // still holds, and Space's release is the real one. The last two show that a full release makes
  // the next key a new press.
  const Step steps[] = {{"Up", true, true, true, false},    {"Space", true, false, true, false},
                        {"Up", false, false, true, false},  {"Space", false, false, false, true},
                        {"Space", true, true, true, false}, {"Space", false, false, false, true}};
  Input in;
  for (const Step& s : steps) {
    in.apply({s.down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, 0, 0, s.key});
    EXPECT_EQ(in.buttonDown("Jump"), s.pressed) << s.key << (s.down ? " down" : " up");
    EXPECT_EQ(in.button("Jump"), s.held) << s.key;
    EXPECT_EQ(in.buttonUp("Jump"), s.released) << s.key;
    // Ends the frame's pressed and released edges but keeps what is held. Without it the first
    // row's press could still show in the second, which expects none.
    in.endFrame();
  }
  EXPECT_FALSE(in.button("Fire"));
}

namespace {

std::vector<std::string> g_said;

class Say : public Component {
 public:
  // The scene's "arg" arrives as the operation's string, so one operation can label the events of
  // all the controls.
  static void describe(Describe<Say>& d) { d.op("Say", &Say::Said); }
  void Said(std::string what) { g_said.push_back(std::move(what)); }
};

// Two pads at the bottom (as a run's), a button in the middle and a drag gesture at the top.
class TouchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerEngineComponents();
    registry().add<Say>("Say");
    g_said.clear();
    installStandardSystems(engine);
    // Builds the JSON for an event list with one entry, which makes object S say the given words.
    auto said = [](const char* what) { return std::string(R"([{"target": "S", "call": "Say.Say", "arg": ")") + what + "\"}]"; };
    // Gives a control a 100 by 100 box with its corner at (x, y). The text also closes the
    // "components" array before adding the position, so the caller must have left that array open
    // and must close the object itself.
    auto box = [](int x, int y) {
      return R"({"type": "RectTransform", "anchor": [0, 0], "pivot": [0, 0], "size": [100, 100]}], "position": [)" +
             std::to_string(x) + ", " + std::to_string(y) + ", 0]";
    };
    // Left covers x 0 to 100 and Jump x 400 to 500, both at y 800 to 900. Button covers (200, 400)
    // to (300, 500) and Gesture (200, 100) to (300, 200). Gesture has PointerEvents like the pads
    // but without "pad", so the tests can tell the two behaviours apart.
    const std::string scene = R"({"objects": [{"name": "S", "components": [{"type": "Say"}]},
      {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
        {"name": "Left", "components": [{"type": "PointerEvents", "pad": true, "onDown": )" + said("left down") +
                              R"(, "onUp": )" + said("left up") + "}, " + box(0, 800) + R"(},
        {"name": "Jump", "components": [{"type": "PointerEvents", "pad": true, "onDown": )" + said("jump down") +
                              R"(, "onUp": )" + said("jump up") + "}, " + box(400, 800) + R"(},
        {"name": "Button", "components": [{"type": "Button", "onClick": )" + said("click") + "}, " + box(200, 400) + R"(},
        {"name": "Gesture", "components": [{"type": "PointerEvents", "onDown": )" + said("gesture down") +
                              R"(, "onUp": )" + said("gesture up") + "}, " + box(200, 100) + "}]}]}";
    engine.loadSceneFromText("Touch", scene, "touch.json");
  }
  // Only queues, so a test can put several events, or several fingers, into the same frame.
  void touch(int finger, InputEvent::Kind k, float x, float y) { eng::queueInput(engine, {k, x, y, {}, finger}); }
  // Runs a frame and hands over what was said in it, leaving the list empty, so one frame's words
  // don't show up in the next result.
  std::vector<std::string> frame() {
    engine.frame(1.f / 60);
    return std::exchange(g_said, {});
  }
  using K = InputEvent::Kind;
  using Said = std::vector<std::string>;
  Engine engine;
};

}  // namespace

TEST_F(TouchTest, EachFingerHoldsThePadItCameDownOnWhileTheFirstLeadsThePointer) {
  touch(0, K::PointerDown, 50, 850);
  EXPECT_EQ(frame(), Said{"left down"});
  touch(1, K::PointerDown, 450, 850);
  EXPECT_EQ(frame(), Said{"jump down"});
  const Input& in = eng::input(engine);
  EXPECT_EQ(in.pointer(), Vec2(50, 850)) << "the second finger does not take the pointer";
  touch(1, K::PointerUp, 450, 850);
  EXPECT_EQ(frame(), Said{"jump up"});
  EXPECT_TRUE(in.pointerHeld()) << "the first finger still holds the pointer";
  touch(0, K::PointerUp, 50, 850);
  EXPECT_EQ(frame(), Said{"left up"});
  EXPECT_FALSE(in.pointerHeld());
  // A tap of one finger within one frame presses and lets go.
  touch(3, K::PointerDown, 450, 850);
  touch(3, K::PointerUp, 450, 850);
  EXPECT_EQ(frame(), (Said{"jump down", "jump up"}));
}

TEST_F(TouchTest, AFingerSlidingOntoAPadPressesItAndOffItLetsGo) {
  touch(0, K::PointerDown, 50, 850);
  frame();
  touch(0, K::PointerMove, 450, 850);  // from one pad straight onto the other
  // The order matters: the pad being left lets go before the new one is pressed.
  EXPECT_EQ(frame(), (Said{"left up", "jump down"}));
  touch(0, K::PointerMove, 450, 700);  // 150 px up, off the pad
  EXPECT_EQ(frame(), Said{"jump up"});
  touch(0, K::PointerMove, 450, 820);  // and back
  EXPECT_EQ(frame(), Said{"jump down"});
  touch(0, K::PointerUp, 450, 820);
  EXPECT_EQ(frame(), Said{"jump up"});
  // Down beside the pads, then onto one; a finger over the button or the gesture presses neither.
  touch(1, K::PointerDown, 250, 850);
  // x 250 lies in the gap between Left, which ends at 100, and Jump, which starts at 400.
  EXPECT_EQ(frame(), Said{});
  touch(1, K::PointerMove, 250, 450);
  touch(1, K::PointerMove, 250, 150);
  EXPECT_EQ(frame(), Said{});
  touch(1, K::PointerMove, 60, 860);
  EXPECT_EQ(frame(), Said{"left down"});
  touch(1, K::PointerUp, 60, 860);
  EXPECT_EQ(frame(), Said{"left up"});
}

TEST_F(TouchTest, TwoFingersOnOnePadHoldItUntilTheLastLifts) {
  touch(0, K::PointerDown, 20, 820);
  touch(1, K::PointerDown, 250, 850);
  EXPECT_EQ(frame(), Said{"left down"});
  touch(1, K::PointerMove, 80, 880);
  // The pad is already held, so a second finger sliding on makes no second press.
  EXPECT_EQ(frame(), Said{});
  touch(0, K::PointerUp, 20, 820);
  EXPECT_EQ(frame(), Said{});
  touch(1, K::PointerUp, 80, 880);
  EXPECT_EQ(frame(), Said{"left up"});
}

TEST_F(TouchTest, AButtonClicksForAnyFingerButLetsGoOfOneThatSlidesOff) {
  touch(0, K::PointerDown, 50, 850);
  touch(1, K::PointerDown, 250, 450);
  // The words are dropped here, "left down" among them; finger 0 then stays on Left to the end of
  // the test.
  frame();
  EXPECT_TRUE(engine.FindPath("HUD/Button")->GetComponent<Button>()->pressedNow);
  touch(1, K::PointerUp, 250, 450);
  EXPECT_EQ(frame(), Said{"click"}) << "a second finger clicks while the first holds a pad";
  touch(1, K::PointerDown, 250, 450);
  frame();
  touch(1, K::PointerMove, 250, 600);
  frame();
  // y 600 is below the button's lower edge at 500.
  EXPECT_FALSE(engine.FindPath("HUD/Button")->GetComponent<Button>()->pressedNow);
  touch(1, K::PointerMove, 250, 450);
  touch(1, K::PointerUp, 250, 450);
  EXPECT_EQ(frame(), Said{}) << "once let go, coming back is no click";
  // A gesture keeps its finger wherever it goes, and ends where it lifts.
  touch(2, K::PointerDown, 250, 150);
  touch(2, K::PointerMove, 250, 700);
  // y 700 is far outside the gesture's box, yet no "gesture up" follows: unlike a pad, it does not
  // let go when the finger slides off.
  EXPECT_EQ(frame(), Said{"gesture down"});
  touch(2, K::PointerUp, 450, 850);
  // The finger lifts inside Jump's box, and Jump says nothing because the gesture still owns the
  // finger.
  EXPECT_EQ(frame(), Said{"gesture up"});
}

TEST_F(TouchTest, WhatAnAdvertTakesLetsGoAndPressesNothingUntilItLifts) {
  touch(0, K::PointerDown, 50, 850);
  frame();
  eng::input(engine).consumeEdges();  // an advert came up over the game
  // The pad gets its release although no PointerUp was queued, so it is not left held.
  EXPECT_EQ(frame(), Said{"left up"});
  touch(0, K::PointerMove, 450, 850);
  touch(0, K::PointerUp, 450, 850);
  // The finger slides onto Jump and lifts there, but it stays ignored until that lift.
  EXPECT_EQ(frame(), Said{});
}
