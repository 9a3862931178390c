// The drawing device's own faster ways against SDL's renderer drawing the same frames of every
// shipped scene, in motion: the pictures are the same, bit for bit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/GameComponents.h"
#include "pet/FeaturesController.h"
#include "platform/core/Engine.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderSystem.h"
#include "platform/standard/Standard.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 540, kH = 960;

// Both devices last for the whole test while `load` swaps the engine, so one pair draws several
// scenes in turn.
class PicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app::registerGameComponents();
    // The process id keeps test processes running at the same time out of each other's pictures.
    dir = fs::temp_directory_path() / ("pictures_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string error;
    own = eng::RenderDevice::createHeadless(kW, kH, error);
    sdl = eng::RenderDevice::createHeadless(kW, kH, error, false);
    ASSERT_TRUE(own && sdl) << error;
  }
  void TearDown() override { fs::remove_all(dir); }

  void load(const char* scene) {
    engine = std::make_unique<eng::Engine>(MIMICAT_ASSET_DIR);
    engine->setScreenSize({kW, kH});
    eng::installStandardSystems(*engine);
    engine->seed(3);
    engine->loadSceneNow(scene);
  }

  // Returns the bytes of the saved PNG, not decoded pixels. A failed save is recorded without
  // stopping the test.
  std::string picture(eng::RenderDevice& d, const char* name) {
    std::string error;
    const std::string png = (dir / name).string();
    EXPECT_TRUE(d.savePNG(png, error)) << error;
    std::ifstream in(png, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  /// Runs `n` frames, each drawn by both devices, and compares every `every`th.
  void run(const std::string& what, int n, int every = 15) {
    // Only multiples of `every` are compared: 20 frames at the default 15 check frame 15 alone,
    // and an `n` below `every` checks nothing.
    for (int i = 1; i <= n; ++i) {
      // The engine steps once, before either device draws, so both draw the same moment; a step
      // per device would set them a frame apart.
      engine->frame(1.f / 60.f);
      for (eng::RenderDevice* d : {own.get(), sdl.get()}) {
        eng::drawScene(*engine, *d);
        d->endFrame();
      }
      if (i % every == 0) {
        SCOPED_TRACE(what + ", frame " + std::to_string(i));
        // A mismatch leaves only this function, so the calling test goes on to its next run.
        ASSERT_TRUE(picture(*own, "own.png") == picture(*sdl, "sdl.png")) << "the pictures differ";
      }
    }
  }

  fs::path dir;
  std::unique_ptr<eng::RenderDevice> own, sdl;
  // Declared after the devices, so it is destroyed before them.
  std::unique_ptr<eng::Engine> engine;
};

TEST_F(PicturesTest, TheHouseRoomByRoomWithParticlesInPlenty) {
  load("Main1");
  run("Main1", 20);
  auto* house = engine->FindObjectOfType<pet::FeaturesController>();
  ASSERT_TRUE(house);
  for (int room = 0; room < static_cast<int>(house->Rooms.size()); ++room) {
    // The argument is the distance from the current room: from room 1 to room 2 it is 1, and 0
    // when already there.
    house->ChangeRoom(room - house->currentRoom);
    for (eng::ParticleSystem* p : engine->componentsOf<eng::ParticleSystem>()) {
      p->maxParticles = 600;
      p->Emit(600);
    }
    run("room " + std::to_string(room), 45);
  }
  load("Main2");
  run("Main2", 60);
}

TEST_F(PicturesTest, TheGamesAndTheirMenus) {
  for (const char* scene : {"Bounce", "DuskDashMenu", "DuskClimbMenu", "EffectsGallery"}) {
    load(scene);
    run(scene, 90);
  }
  // The cat carried through each jumper, so the level and the dark move on.
  for (auto [scene, velocity] : {std::pair{"Game_Horizontal", eng::Vec2{12, 0}}, std::pair{"Game_Vertical", eng::Vec2{0, 6}}}) {
    load(scene);
    auto* body = engine->FindPath("Player")->GetComponent<eng::Rigidbody2D>();
    ASSERT_TRUE(body);
    body->bodyType = eng::Rigidbody2D::Kinematic;
    for (int i = 0; i < 6; ++i) {
      // Set again before each 20-frame stretch. Six stretches make 120 frames, or 2 seconds, so a
      // held speed of 12 covers 24 units.
      body->velocity = velocity;
      run(scene, 20, 20);
    }
  }
}

}  // namespace
