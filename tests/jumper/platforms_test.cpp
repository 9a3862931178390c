// The jumper's platforms and shadows in both variants: dropping once stood on and left,
// bursting once, falling out of the horizontal level, and shadows that cling and fade.
#include <gtest/gtest.h>

#include <string>

#include "jumper/Platforms.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/standard/Standard.h"

using namespace eng;

namespace {

constexpr float kStep = 0.02f;  // one fixed step a frame

/// A scene of one platform (a solid top and a taller trigger the cat passes through), a shadow
/// under it in a holder, a burst, and a cat that can be moved through the platform.
std::string scene(const std::string& ns, float platformY = 0) {
  const std::string y = std::to_string(platformY);
  return R"({"objects": [
    {"name": "Platform", "tag": "Platform", "position": [0, )" + y + R"(, 0], "components": [
      {"type": "Rigidbody2D", "bodyType": 1},
      {"type": "BoxCollider2D", "size": [1, 0.5]},
      {"type": "BoxCollider2D", "size": [1, 1.5], "isTrigger": true},
      {"type": "SpriteRenderer", "sprite": "jumper_platform.svg"},
      {"type": "Hoplark.)" + ns + R"(.Platform", "explosionParticleContainer": "Platform/Burst"}],
     "children": [{"name": "Burst", "active": false}]},
    {"name": "Holder", "position": [0, )" + y + R"(, 0], "children": [
      {"name": "Shadow", "tag": "Shadow", "components": [
        {"type": "BoxCollider2D", "size": [0.8, 0.8], "isTrigger": true},
        {"type": "SpriteRenderer", "sprite": "jumper_shadow.svg", "color": [0, 0, 0, 0.8]},
        {"type": "Hoplark.)" + ns + R"(.Shadow", "spriteRenderer": "Holder/Shadow"}]}]},
    {"name": "Cat", "tag": "Player", "position": [5, 0, 0], "components": [
      {"type": "Rigidbody2D", "gravityScale": 0}, {"type": "BoxCollider2D", "size": [0.5, 0.5]}]}]})";
}

template <class Variant>
class PlatformsTest : public ::testing::Test {
 protected:
  using Platform = typename Variant::Platform;
  void SetUp() override {
    registerEngineComponents();
    jumper::registerPlatformComponents();
    log().clear();
    installStandardSystems(engine);
  }
  void load(float y = 0) {
    engine.loadSceneFromText("P", scene(Variant::kName, y), "p.json");
    frames(2);
    platform = engine.FindPath("Platform")->template GetComponent<Platform>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kStep);
  }
  /// Moves the cat to x, with a step for the world to see it.
  void catTo(float x) {
    engine.FindPath("Cat")->transform.setPosition({x, 0, 0});
    frames(2);
  }
  float shadowAlpha() {
    GameObject* s = engine.FindPath("Platform/Holder/Shadow");
    if (!s) {
      ADD_FAILURE() << "no shadow under the platform";
      return -1;
    }
    return s->GetComponent<SpriteRenderer>()->color.a;
  }
  Engine engine;
  Platform* platform = nullptr;
};

struct Horizontal {
  using Platform = Hoplark::Horizontal::Platform;
  static constexpr const char* kName = "Horizontal";
  static constexpr float kFadeStop = 0.15f;
};
struct Vertical {
  using Platform = Hoplark::Verical::Platform;
  static constexpr const char* kName = "Verical";
  static constexpr float kFadeStop = 0.3f;
};
using Variants = ::testing::Types<Horizontal, Vertical>;
TYPED_TEST_SUITE(PlatformsTest, Variants);

TYPED_TEST(PlatformsTest, APlatformDropsOnlyOnceStoodOnAndLeft) {
  this->load();
  ASSERT_NE(this->engine.FindPath("Platform/Holder"), nullptr) << "the shadow's holder clings to the platform";
  this->catTo(0);  // passing through, no probe hit
  this->catTo(5);
  EXPECT_FALSE(this->platform->falling());
  this->catTo(0);
  this->platform->playerTouched = true;  // as the ground probe marks it
  this->catTo(5);
  EXPECT_TRUE(this->platform->falling());
  EXPECT_EQ(this->engine.FindPath("Platform")->template GetComponent<Rigidbody2D>()->bodyType, Rigidbody2D::Dynamic);
  // Its shadow fades at 2 a second while it falls, and stops at the first value at or under the limit.
  const float before = this->shadowAlpha();
  this->frames(5);
  EXPECT_NEAR(this->shadowAlpha(), before - 2 * 5 * kStep, 1e-4);
  this->frames(25);  // not yet out of the level
  EXPECT_LE(this->shadowAlpha(), TypeParam::kFadeStop);
  EXPECT_GT(this->shadowAlpha(), TypeParam::kFadeStop - 2 * kStep - 1e-4);
}

TYPED_TEST(PlatformsTest, TheDarknessBurstsItOnceAndItGoesTwoSecondsLaterWithItsShadow) {
  this->load();
  this->platform->DestroyThis();
  this->platform->DestroyThis();  // reached twice: one burst
  EXPECT_TRUE(this->platform->beingDestroyed());
  EXPECT_FALSE(this->engine.FindPath("Platform")->template GetComponent<SpriteRenderer>()->enabled());
  EXPECT_TRUE(this->engine.FindPath("Platform/Burst")->activeSelf());
  this->frames(2);
  EXPECT_EQ(this->engine.FindPath("Platform/Holder"), nullptr) << "the shadow goes at once";
  this->frames(95);
  EXPECT_NE(this->engine.FindPath("Platform"), nullptr);
  this->frames(10);
  EXPECT_EQ(this->engine.FindPath("Platform"), nullptr);
}

TYPED_TEST(PlatformsTest, OnlyTheHorizontalLevelLetsAPlatformFallOut) {
  this->load(-4.5f);
  this->frames(2);
  EXPECT_EQ(this->platform->beingDestroyed(), std::string(TypeParam::kName) == "Horizontal");
}

}  // namespace
