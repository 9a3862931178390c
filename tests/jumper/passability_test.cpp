// Every shipped chunk can be crossed, whichever chunk comes before it: a reachability search
// over the platforms of two chunks built side by side (or stacked), moving a box the size of
// the player along the jump arcs the player's speed, jump force and air jump make.
//
// The player body this assumes, to be kept in the jumper scenes: mass 1, gravity scale 3 under
// the default gravity (0, -9.81), a 0.8 x 0.9 box. So a jump or an air jump changes the speed
// by 700 x 0.02 / 1 = 14 units/s up (about 3.3 units of height each), and running is
// 600 x 0.02 = 12 units/s. The search is on the safe side: the box is a little larger than the
// player's, touching a wall or a ceiling in the air fails the move, and a landing needs a
// tenth of a unit of platform under the box.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <queue>
#include <set>

#include "jumper/JumperComponents.h"
#include "jumper/Level.h"
#include "jumper/Variant.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/standard/Standard.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

constexpr float kDt = 0.02f, kRun = 12, kJump = 14, kGravity = 9.81f * 3;
constexpr float kHalfW = 0.4f + 0.03f, kHalfH = 0.45f + 0.03f;
constexpr char16_t kPlatform = u'p';

/// The platform cells of a small world, by integer centre, and its side walls. Platforms are
/// solid boxes, or (`oneWay`) tops that are only landed on from above.
class World {
 public:
  bool oneWay = false;
  float wallLeft = -std::numeric_limits<float>::infinity(), wallRight = std::numeric_limits<float>::infinity();

  void add(int x, int y) {
    solid_.insert({x, y});
    if (x >= kMin && x < kMax && y >= kMin && y < kMax) grid_[index(x, y)] = true;
  }
  bool solid(int x, int y) const { return x >= kMin && x < kMax && y >= kMin && y < kMax && grid_[index(x, y)]; }
  /// Whether the player's box centred at (px, py) overlaps a wall or a solid cell.
  bool blocked(float px, float py) const {
    if (px - kHalfW < wallLeft || px + kHalfW > wallRight) return true;
    if (oneWay) return false;
    for (int x = static_cast<int>(std::floor(px - kHalfW - 0.5f)); x <= static_cast<int>(std::ceil(px + kHalfW + 0.5f)); ++x)
      for (int y = static_cast<int>(std::floor(py - kHalfH - 0.5f)); y <= static_cast<int>(std::ceil(py + kHalfH + 0.5f)); ++y)
        if (solid(x, y) && std::abs(px - static_cast<float>(x)) < 0.5f + kHalfW &&
            std::abs(py - static_cast<float>(y)) < 0.5f + kHalfH)
          return true;
    return false;
  }
  const std::set<std::pair<int, int>>& cells() const { return solid_; }

 private:
  static constexpr int kMin = -16, kMax = 64;
  static std::size_t index(int x, int y) { return static_cast<std::size_t>((y - kMin) * (kMax - kMin) + (x - kMin)); }
  std::set<std::pair<int, int>> solid_;
  std::vector<bool> grid_ = std::vector<bool>(static_cast<std::size_t>((kMax - kMin) * (kMax - kMin)));
};

/// A run of platform tops the player can stand and walk on: cells x0..x1 at height y.
struct Segment {
  int x0, x1, y;
};

struct Landing {
  int segment;
  bool airJumpLeft;
};

class Search {
 public:
  Search(const World& w, float deathY) : world_(w), deathY_(deathY) {
    for (const auto& [x, y] : w.cells()) {
      if (w.solid(x, y + 1) || (w.solid(x - 1, y) && !w.solid(x - 1, y + 1))) continue;
      Segment s{x, x, y};
      while (w.solid(s.x1 + 1, y) && !w.solid(s.x1 + 1, y + 1)) ++s.x1;
      for (int c = s.x0; c <= s.x1; ++c) segmentOf_[{c, y}] = static_cast<int>(segments_.size());
      segments_.push_back(s);
    }
  }
  const std::vector<Segment>& segments() const { return segments_; }

  /// Whether some segment for which `goal` holds can be reached from every segment for which
  /// `start` holds; `failedFrom` names a start that cannot.
  bool crosses(const std::function<bool(const Segment&)>& start, const std::function<bool(const Segment&)>& goal,
               std::string& failedFrom) {
    bool any = false;
    for (int s = 0; s < static_cast<int>(segments_.size()); ++s) {
      if (!start(segments_[s])) continue;
      any = true;
      if (!reaches(s, goal)) {
        const Segment& g = segments_[s];
        failedFrom = "x " + std::to_string(g.x0) + ".." + std::to_string(g.x1) + " y " + std::to_string(g.y);
        return false;
      }
    }
    if (!any) failedFrom = "no platform to enter on";
    return any;
  }

 private:
  bool reaches(int from, const std::function<bool(const Segment&)>& goal) {
    std::set<std::pair<int, bool>> seen{{from, false}};
    std::queue<std::pair<int, bool>> open;
    open.push({from, false});
    while (!open.empty()) {
      const auto [s, air] = open.front();
      open.pop();
      if (goal(segments_[s])) return true;
      for (const Landing& l : moves(s, air))
        if (seen.insert({l.segment, l.airJumpLeft}).second) open.push({l.segment, l.airJumpLeft});
    }
    return false;
  }

  const std::vector<Landing>& moves(int s, bool airJumpLeft) {
    auto known = moves_.find({s, airJumpLeft});
    if (known != moves_.end()) return known->second;
    const Segment seg = segments_[s];
    const float standY = static_cast<float>(seg.y) + 0.5f + kHalfH + 0.001f;
    std::vector<Landing> out;
    auto add = [&](std::optional<Landing> l) {
      if (l && l->segment != s) out.push_back(*l);
    };
    // Jumps from the points the ground probe finds the segment under.
    std::vector<float> takeOffs;
    for (int c = seg.x0; c <= seg.x1; ++c) takeOffs.push_back(static_cast<float>(c));
    takeOffs.push_back(static_cast<float>(seg.x0) - 0.45f);
    takeOffs.push_back(static_cast<float>(seg.x1) + 0.45f);
    for (float x : takeOffs) {
      if (world_.blocked(x, standY)) continue;
      for (int d1 = -1; d1 <= 1; ++d1) {
        add(fly(x, standY, kJump, d1, -1, 0, false, true));
        for (int step = 5; step <= 50; step += 5)
          for (int d2 = -1; d2 <= 1; ++d2) {
            add(fly(x, standY, kJump, d1, step, d2, false, true));
            for (int hold : {0, 5, 10}) add(fly(x, standY, kJump, d1, step, d2, true, true, hold));
          }
      }
    }
    // Walking off either end.
    for (int d : {-1, 1}) {
      const float x = d > 0 ? static_cast<float>(seg.x1) + 0.5f + kHalfW + 0.01f : static_cast<float>(seg.x0) - 0.5f - kHalfW - 0.01f;
      if (world_.blocked(x, standY)) continue;
      add(fly(x, standY, 0, d, -1, 0, false, airJumpLeft));
      for (int step = 3; step <= 45; step += 3)
        for (int d2 = -1; d2 <= 1; ++d2) {
          add(fly(x, standY, 0, d, step, d2, false, airJumpLeft));
          if (airJumpLeft)
            for (int hold : {0, 5, 10}) add(fly(x, standY, 0, d, step, d2, true, false, hold));
        }
    }
    return moves_[{s, airJumpLeft}] = std::move(out);
  }

  /// One flight at the physics step: direction `d1`, then from step `switchAt` direction `d2`
  /// and, with `airJump`, the air jump there, holding still for `hold` steps before `d2`.
  /// Where it lands, or nothing for a fall, a bump or a wall.
  std::optional<Landing> fly(float px, float py, float vy, int d1, int switchAt, int d2, bool airJump,
                             bool airJumpLeftAfter, int hold = 0) const {
    int dir = d1;
    float impulse = vy;
    vy = 0;
    for (int step = 0; step < 150; ++step) {
      if (step == switchAt) {
        dir = hold > 0 ? 0 : d2;
        if (airJump) vy = 0, impulse = kJump;
      }
      if (hold > 0 && step == switchAt + hold) dir = d2;
      vy += impulse - kGravity * kDt;
      impulse = 0;
      px += static_cast<float>(dir) * kRun * kDt;
      if (world_.blocked(px, py)) return std::nullopt;
      const float ny = py + vy * kDt;
      if (world_.oneWay) {
        // Falling, the box lands on the highest top its bottom passes.
        if (vy < 0)
          for (int y = static_cast<int>(std::floor(py - kHalfH - 0.5f)); y >= static_cast<int>(std::floor(ny - kHalfH - 0.5f)); --y)
            if (const float top = static_cast<float>(y) + 0.5f; top <= py - kHalfH && top > ny - kHalfH)
              if (auto l = landingOn(px, y, airJump ? false : airJumpLeftAfter)) return l;
        py = ny;
        if (py < deathY_) return std::nullopt;
        continue;
      }
      if (world_.blocked(px, ny)) {
        if (vy > 0) return std::nullopt;
        return landingOn(px, static_cast<int>(std::round(ny - kHalfH - 0.5f)), airJump ? false : airJumpLeftAfter);
      }
      py = ny;
      if (py < deathY_) return std::nullopt;
    }
    return std::nullopt;
  }

  /// The segment of row `y` with enough of it under the box at `px` to stand on.
  std::optional<Landing> landingOn(float px, int y, bool airJumpLeft) const {
    int best = -1;
    float most = 0.1f;
    for (int x = static_cast<int>(std::floor(px - kHalfW)); x <= static_cast<int>(std::ceil(px + kHalfW)); ++x) {
      const float overlap = std::min(px + kHalfW, static_cast<float>(x) + 0.5f) - std::max(px - kHalfW, static_cast<float>(x) - 0.5f);
      auto it = segmentOf_.find({x, y});
      if (it != segmentOf_.end() && overlap >= most) best = it->second, most = overlap;
    }
    if (best < 0) return std::nullopt;
    return Landing{best, airJumpLeft};
  }

  const World& world_;
  float deathY_;
  std::vector<Segment> segments_;
  std::map<std::pair<int, int>, int> segmentOf_;
  std::map<std::pair<int, bool>, std::vector<Landing>> moves_;
};

/// The hand-made piece each game scene starts on, in the same folder as the streamed chunks.
const std::string kStartPiece = "start";

class PassabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerEngineComponents();
    jumper::registerJumperComponents();
    log().clear();
  }
  static std::vector<std::string> shipped(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(fs::path(MIMICAT_ASSET_DIR) / "levels" / folder))
      if (e.path().extension() == ".txt") out.push_back(e.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  /// The platforms of a chunk, placed as the builder places its tiles.
  template <class Loader, class Builder>
  static void place(World& w, const std::string& name, Vec2 at) {
    auto grid = Loader(name).LoadLevel();
    ASSERT_NE(grid, nullptr) << name;
    for (int r = 0; r < grid->height(); ++r)
      for (int c = 0; c < grid->width(); ++c)
        if (jumper::tileCharacter(grid->at(r, c)) == kPlatform) {
          const Vec3 p = Builder::tilePosition(at, r, c, *grid);
          w.add(static_cast<int>(p.x), static_cast<int>(p.y));
        }
  }

  /// Every shipped chunk of the variant followed by every streamed one (itself included), the second
  /// built at `next`: from each start, some goal is reached.
  template <class T>
  void crossEveryPair(Vec2 next, float deathY, const std::function<bool(const Segment&)>& start,
                      const std::function<bool(const Segment&)>& goal, const World& shape = World{}) {
    const auto chunks = shipped(std::string(T::kLocalLocation).substr(0, std::strlen(T::kLocalLocation) - 1));
    EXPECT_GE(chunks.size(), 8u);
    for (const auto& a : chunks)
      for (const auto& b : chunks) {
        if (b == kStartPiece) continue;  // built before the stream, so it only ever comes first
        World w = shape;
        place<jumper::LevelLoader<T>, jumper::LevelBuilder<T>>(w, a, {0, 0});
        place<jumper::LevelLoader<T>, jumper::LevelBuilder<T>>(w, b, next);
        Search search(w, deathY);
        std::string from;
        // The cat starts anywhere on the start piece, which is all floor.
        const auto anywhere = [](const Segment&) { return true; };
        EXPECT_TRUE(search.crosses(a == kStartPiece ? std::function<bool(const Segment&)>(anywhere) : start, goal, from))
            << a << " then " << b << ": stuck from " << from;
      }
    EXPECT_TRUE(log().lines().empty());
  }

  Engine engine{MIMICAT_ASSET_DIR};
};

TEST_F(PassabilityTest, TheSearchCrossesWhatTheAirJumpCarriesOverAndNoMore) {
  auto across = [](int gap) {
    World w;
    for (int x : {0, 1, 2, 3 + gap, 4 + gap, 5 + gap}) w.add(x, 0);
    Search search(w, -4);
    std::string from;
    return search.crosses([](const Segment& s) { return s.x0 == 0; }, [gap](const Segment& s) { return s.x0 == 3 + gap; }, from);
  };
  EXPECT_TRUE(across(4));
  EXPECT_TRUE(across(16));  // beyond a jump from the ground, which carries about 11
  EXPECT_FALSE(across(26));  // beyond the air jump made just before landing
}

TEST_F(PassabilityTest, EveryHorizontalChunkCanBeCrossedAfterAnyOther) {
  // From wherever the first chunk is entered (its first three columns) to where the second is.
  crossEveryPair<jumper::RunningRules>({19, 0}, -4, [](const Segment& s) { return s.x0 <= 2; },
                                          [](const Segment& s) { return s.x1 >= 19 && s.x0 <= 21; });
}

TEST_F(PassabilityTest, EveryVerticalChunkCanBeClimbedAfterAnyOther) {
  // From the first chunk's bottom rows to the second one's, jumping up through the ledges
  // between the climb's walls.
  World climb;
  climb.oneWay = true;
  climb.wallLeft = -0.5f;
  climb.wallRight = 10.5f;
  crossEveryPair<jumper::ClimbingRules>({0, 20}, -3, [](const Segment& s) { return s.y <= 3; },
                                        [](const Segment& s) { return s.y >= 20 && s.y <= 23; }, climb);
}

TEST_F(PassabilityTest, EveryClimbLedgeLiesBetweenTheWalls) {
  // Column 0 (x -1) is inside the left wall; the wall's inner faces are at -0.5 and 10.5.
  for (const auto& name : shipped("Vertical_Levels")) {
    World w;
    place<jumper::LevelLoader<jumper::VerticalLevel>, jumper::LevelBuilder<jumper::VerticalLevel>>(w, name, {0, 0});
    for (const auto& [x, y] : w.cells()) EXPECT_TRUE(x >= 0 && x <= 10) << name << ": a ledge at x " << x;
  }
}

}  // namespace
