// Parking the level behind the camera: a long run parks what nobody sees and nothing reaches, and
// the darkness still bursts every platform it comes to, when and where it would have without it.
#include "jumper/Parking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/GameComponents.h"
#include "jumper/Platforms.h"
#include "platform/core/Engine.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/standard/Standard.h"

using namespace eng;

namespace {

/// Each platform's burst: the frame and where the platform stood, in hundredths of a unit.
using Bursts = std::vector<std::tuple<int, long, long>>;

struct Carried {
  Bursts bursts;
  int mostParked = 0;
  bool unparked = false;  // a parked chunk came back
};

/// `frames` frames of `scene` with the cat carried along at `velocity` through everything (so
/// the run lasts and the level streams), parking on or off.
template <class Rules>
Carried carry(const std::string& scene, Vec2 velocity, int frames, bool parking) {
  Engine e(MIMICAT_ASSET_DIR);
  installStandardSystems(e);
  e.loadSceneNow(scene);
  auto* parker = e.FindPath("Level")->GetComponent<jumper::ChunkParkingOf<Rules>>();
  parker->setEnabled(parking);
  auto* cat = e.FindPath("Player")->GetComponent<Rigidbody2D>();
  cat->bodyType = Rigidbody2D::Kinematic;
  Carried run;
  std::set<long> burst;  // by serial: a freed platform's place may be taken by a new one
  int parked = 0;
  for (int f = 0; f < frames; ++f) {
    cat->velocity = velocity;
    e.frame(1.f / 60.f);
    for (const auto* p : e.componentsOf<jumper::PlatformOf<Rules>>())
      if (p->alive() && p->beingDestroyed() && burst.insert(p->serial()).second) {
        const Vec3 at = p->transform().position();
        run.bursts.emplace_back(f, std::lround(at.x * 100), std::lround(at.y * 100));
      }
    run.unparked = run.unparked || parker->parkedCount() < parked;
    parked = parker->parkedCount();
    run.mostParked = std::max(run.mostParked, parked);
  }
  std::sort(run.bursts.begin(), run.bursts.end());
  return run;
}

class ParkingTest : public ::testing::Test {
 protected:
  void SetUp() override { app::registerGameComponents(); }
};

}  // namespace

TEST_F(ParkingTest, TheDarknessBurstsWhatItReachesAsIfNothingHadBeenParked) {
  struct Case {
    const char* scene;
    Vec2 velocity;
    int frames;
    bool running;
  };
  for (const Case& c :
       {Case{"Game_Horizontal", {12, 0}, 2400, true}, Case{"Game_Vertical", {0, 6}, 3600, false}}) {
    SCOPED_TRACE(c.scene);
    const Carried on = c.running
                           ? carry<jumper::RunningRules>(c.scene, c.velocity, c.frames, true)
                           : carry<jumper::ClimbingRules>(c.scene, c.velocity, c.frames, true);
    const Carried off = c.running
                            ? carry<jumper::RunningRules>(c.scene, c.velocity, c.frames, false)
                            : carry<jumper::ClimbingRules>(c.scene, c.velocity, c.frames, false);
    EXPECT_GT(on.mostParked, 3) << "the darkness fell behind: chunks should have been parked";
    EXPECT_TRUE(on.unparked) << "the darkness came to parked chunks";
    EXPECT_EQ(off.mostParked, 0);
    EXPECT_GT(off.bursts.size(), 100u);
    EXPECT_EQ(on.bursts, off.bursts);
  }
}
