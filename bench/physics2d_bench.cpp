// N boxes dropped onto a floor and stepped through the engine's 2D physics, beside the same
// boxes in a bare Box2D world with the same settings and step, measured in the same run. Each
// iteration starts from the drop and runs kSteps steps, so both sides do the same work while
// the pile falls, collides and settles.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/standard/Standard.h"

namespace {

constexpr float kStep = 0.02f;
constexpr int kSteps = 100;
constexpr int kColumns = 16;

/// Where box i starts: columns of kColumns, a little apart so they tumble.
b2Vec2 startOf(int i) {
  return {static_cast<float>(i % kColumns) * 1.2f - kColumns * 0.6f, 1.f + static_cast<float>(i / kColumns) * 1.2f};
}

std::string sceneOf(int n) {
  std::string s = R"({"objects": [{"name": "Floor", "position": [0, -0.5, 0], "components": [
      {"type": "BoxCollider2D", "size": [100, 1]}]})";
  for (int i = 0; i < n; ++i) {
    const b2Vec2 p = startOf(i);
    s += R"(, {"name": "B)" + std::to_string(i) + R"(", "position": [)" + std::to_string(p.x) + ", " +
         std::to_string(p.y) + R"(, 0], "components": [{"type": "Rigidbody2D"}, {"type": "BoxCollider2D"}]})";
  }
  return s + "]}";
}

void ThroughTheSystem(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  eng::registerEngineComponents();
  const std::string text = sceneOf(n);
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<eng::Engine>();
    eng::installStandardSystems(*e);
    e->loadSceneFromText("Boxes", text, "boxes");
    auto* physics = e->system<eng::Physics2DSystem>();
    state.ResumeTiming();
    for (int s = 0; s < kSteps; ++s) physics->fixedStep(*e);
    state.PauseTiming();
    e.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSteps);
}

void BareBox2D(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<b2World>(b2Vec2(0, -9.81f));
    b2BodyDef floorDef;
    floorDef.position.Set(0, -0.5f);
    b2PolygonShape floorShape;
    floorShape.SetAsBox(50, 0.5f);
    b2FixtureDef floorFixture;
    floorFixture.shape = &floorShape;
    floorFixture.friction = 0.4f;
    world->CreateBody(&floorDef)->CreateFixture(&floorFixture);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    for (int i = 0; i < n; ++i) {
      b2BodyDef def;
      def.type = b2_dynamicBody;
      def.position = startOf(i);
      def.angularDamping = 0.05f;
      b2FixtureDef fd;
      fd.shape = &box;
      fd.density = 1;  // a unit box: mass 1, as the scene's default
      fd.friction = 0.4f;
      world->CreateBody(&def)->CreateFixture(&fd);
    }
    state.ResumeTiming();
    for (int s = 0; s < kSteps; ++s) world->Step(kStep, 8, 3);
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSteps);
}

BENCHMARK(ThroughTheSystem)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BareBox2D)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
