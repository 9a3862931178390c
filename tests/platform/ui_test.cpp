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

std::vector<std::string> g_calls;

class Probe : public Component {
 public:
  static void describe(Describe<Probe>& d) {
    d.op("Down", &Probe::Down).op("Up", &Probe::Up).op("Drag", &Probe::Drag);
  }
  void Down() { g_calls.push_back("down"); }
  void Up() { g_calls.push_back("up"); }
  void Drag() { g_calls.push_back("drag"); }
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerEngineComponents();
    registry().add<Probe>("Probe");
    g_calls.clear();
    installStandardSystems(engine);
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
  input(InputEvent::Kind::PointerMove, 62, 50);
  input(InputEvent::Kind::PointerMove, 300, 500);  // far outside the pad, still its drag
  input(InputEvent::Kind::PointerUp, 300, 500);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"down", "drag", "drag", "up"}));
  g_calls.clear();
  input(InputEvent::Kind::PointerDown, 300, 500);  // a press that starts elsewhere
  input(InputEvent::Kind::PointerUp, 50, 50);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(UiTest, ParticleBurstsAndOneShotDuration) {
  GameObject* o = engine.CreateObject("Sparks");
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->playOnAwake = false;
  ps->looping = false;
  ps->duration = 0.5f;
  ps->emissionRate = 0;
  ps->burstCount = 12;
  ps->startLifetime = 2;
  ps->Play();
  EXPECT_EQ(ps->particleCount(), 12);
  for (int i = 0; i < 40; ++i) engine.frame(1.f / 60);
  EXPECT_FALSE(ps->isEmitting()) << "a one-shot system stops after its duration";
  EXPECT_EQ(ps->particleCount(), 12) << "live particles play out";
}

TEST_F(UiTest, EmissionTakesOnlyWhatFits) {
  GameObject* o = engine.CreateObject("Sparks");
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->emissionRate = 0;
  ps->maxParticles = 50;
  log().clear();
  ps->Emit(2147483647);
  EXPECT_EQ(ps->particleCount(), 50);
  ASSERT_EQ(log().lines().size(), 1u);
  EXPECT_NE(log().lines()[0].text.find("Emit(2147483647) is more than 10000 particles; emitting the 50"),
            std::string::npos)
      << log().lines()[0].text;
  ps->Emit(10);  // full: nothing more, and nothing to say
  EXPECT_EQ(ps->particleCount(), 50);
  EXPECT_EQ(log().lines().size(), 1u);

  // Values set by code past the caps are held to them.
  ps->Clear();
  ps->maxParticles = 2000000000;
  ps->emissionRate = 2e9f;
  engine.frame(1.f / 60);
  EXPECT_EQ(ps->particleCount(), ParticleSystem::kMaxParticles);
  ps->Emit(2000000000);
  EXPECT_EQ(ps->particleCount(), ParticleSystem::kMaxParticles);
}

TEST_F(UiTest, FadeLoadsTheSceneUnderFullOpacityAndFadesBackIn) {
  engine.clock().timeScale = 0;  // the fade runs on real time
  ScreenFade::FadeTo("UI2", {0, 0, 0, 1}, 0.5f);
  engine.loadSceneFromText("UI", R"({"objects": [{"name": "Old"}]})", "a.json");
  ASSERT_NE(ScreenFade::active(), nullptr) << "the fade outlives scene loads";
  // Loading "UI2" from the asset folder fails here: the fade must go on regardless.
  for (int i = 0; i < 60; ++i) engine.frame(1.f / 60);
  EXPECT_NEAR(ScreenFade::active()->opacity, 0.5f, 0.01f);
  for (int i = 0; i < 62; ++i) engine.frame(1.f / 60);
  EXPECT_EQ(ScreenFade::active()->phase, ScreenFade::Phase::In);
  EXPECT_TRUE(log().contains("no scene 'UI2' (scenes/UI2.json)"));
  for (int i = 0; i < 122; ++i) engine.frame(1.f / 60);
  EXPECT_EQ(ScreenFade::active(), nullptr);
}

// "Jump" is Space or Up: either key presses it, and a second key while one holds it is no
// new press, nor is letting go of one while the other holds it a release.
TEST(NamedButtonTest, JumpIsSpaceOrUp) {
  struct Step {
    const char* key;
    bool down;
    bool pressed, held, released;
  };
  const Step steps[] = {{"Up", true, true, true, false},    {"Space", true, false, true, false},
                        {"Up", false, false, true, false},  {"Space", false, false, false, true},
                        {"Space", true, true, true, false}, {"Space", false, false, false, true}};
  Input in;
  for (const Step& s : steps) {
    in.apply({s.down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, 0, 0, s.key});
    EXPECT_EQ(in.buttonDown("Jump"), s.pressed) << s.key << (s.down ? " down" : " up");
    EXPECT_EQ(in.button("Jump"), s.held) << s.key;
    EXPECT_EQ(in.buttonUp("Jump"), s.released) << s.key;
    in.endFrame();
  }
  EXPECT_FALSE(in.button("Fire"));
}
