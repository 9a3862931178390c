// A bot plays each jumper through --control as a person with quick eyes would: from each dump it
// takes the platforms, the cat's position and speed and the edge of the dark, tries the moves
// it could make from there (run, wait, jump now or later, turn in the air, the air jump) on a
// small model of the cat's physics, and keeps the one that lands furthest on; then it plays the
// first moment of that move and looks again. It plays from the menu until the dark catches it,
// then restarts.
//
// The model: a 0.8 x 0.9 box at the 0.02 s physics step under gravity 29.43, running at 12
// units/s while a direction is held and standing still when none is, a jump or an air jump
// giving 14 units/s up. A platform the cat has stood on drops once the cat's box leaves its
// trigger, so the model takes it away then.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "jumper/DataPersistence.h"
#include "platform/core/Engine.h"
#include "tests/app/ControlledGame.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr double kStep = 0.02, kRun = 12, kJump = 14, kGravity = 9.81 * 3;
constexpr double kHalfW = 0.4, kHalfH = 0.45, kProbe = 0.58;
constexpr double kHeadY = 0.32, kHeadHalf = 0.15;
constexpr double kRest = 0.015;  // how far above a top the physics keeps the cat's box
constexpr int kHorizon = 150;
constexpr double kInf = std::numeric_limits<double>::infinity();

/// What the bot needs to know of a variant.
struct Variant {
  std::string ns, menu, game, restartScene;
  int axis;                   // 0: the level runs along x, 1: it climbs along y
  double deathY;              // the cat is lost below this (the running variant only)
  double wallLeft, wallRight; // the climb's side walls (inner faces)
  int groundLook, airLook;    // the most frames between two looks, on the ground and in the air
};

const Variant kRunning{"Hoplark.Horizontal", "DuskDashMenu", "Game_Horizontal", "game2", 0, -4, -kInf, kInf, 10, 6};
const Variant kClimbing{"Hoplark.Verical", "DuskClimbMenu", "Game_Vertical", "Game_Vertical", 1, -kInf, -0.6, 10.6, 8, 4};

const Json* find(const Json& dump, const std::string& path) {
  for (const auto& o : dump["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

const Json* component(const Json& dump, const std::string& path, const std::string& type) {
  const Json* o = find(dump, path);
  return o && (*o)["components"].contains(type) ? &(*o)["components"][type] : nullptr;
}

/// A dump with only what the bot reads: the big dumps of a long run parse several times faster.
Json parseFor(const std::string& text, const Variant& v) {
  const std::array<std::string, 8> keep{"Rigidbody2D", "BoxCollider2D", "Text", v.ns + ".Platform", v.ns + ".Player",
                                        v.ns + ".Darkness", v.ns + ".Score", v.ns + ".GameOver"};
  return Json::parse(text, [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (event != Json::parse_event_t::key) return true;
    const auto& key = parsed.get_ref<const std::string&>();
    if (depth == 1) return key != "log" && key != "statics";
    if (depth == 3) return key != "screen";
    if (depth == 4) return std::find(keep.begin(), keep.end(), key) != keep.end();
    return true;
  });
}

/// The platform tiles as a dense grid of cells by integer centre: 0 none, 1 standing, 2 touched
/// by the cat (it drops once the cat has left it).
class Tiles {
 public:
  void build(const std::vector<std::array<int, 3>>& cells) {
    if (cells.empty()) return;
    x0_ = y0_ = std::numeric_limits<int>::max();
    int x1 = std::numeric_limits<int>::min(), y1 = x1;
    for (const auto& c : cells) x0_ = std::min(x0_, c[0]), y0_ = std::min(y0_, c[1]), x1 = std::max(x1, c[0]), y1 = std::max(y1, c[1]);
    w_ = x1 - x0_ + 1, h_ = y1 - y0_ + 1;
    cells_.assign(static_cast<std::size_t>(w_ * h_), 0);
    for (const auto& c : cells) cells_[index(c[0], c[1])] = static_cast<char>(c[2]);
  }
  int at(int x, int y) const {
    if (x < x0_ || y < y0_ || x >= x0_ + w_ || y >= y0_ + h_) return 0;
    return cells_[index(x, y)];
  }

 private:
  std::size_t index(int x, int y) const { return static_cast<std::size_t>((y - y0_) * w_ + (x - x0_)); }
  int x0_ = 0, y0_ = 0, w_ = 0, h_ = 0;
  std::vector<char> cells_;
};

/// What one dump shows.
struct View {
  double x = 0, y = 0, vx = 0, vy = 0;
  bool grounded = false, airJump = false, alive = false;
  double darkEdge = -kInf, darkSpeed = 0;  // along the direction of play
  int score = 0;
  bool gameOver = false;
  Tiles tiles;
};

View look(const Json& d, const Variant& v) {
  View view;
  const std::string platform = v.ns + ".Platform";
  std::vector<std::array<int, 3>> cells;
  for (const auto& o : d["objects"]) {
    const auto& c = o["components"];
    if (c.contains(platform)) {
      const auto& p = c[platform];
      if (!o["active"] || p["falling"] || p["beingDestroyed"] || c["Rigidbody2D"]["bodyType"] != 1) continue;
      cells.push_back({static_cast<int>(std::lround(o["position"][0].get<double>())),
                       static_cast<int>(std::lround(o["position"][1].get<double>())), p["playerTouched"] ? 2 : 1});
    } else if (o["path"] == "Player") {
      const auto& body = c["Rigidbody2D"];
      const auto& pl = c[v.ns + ".Player"];
      view.x = body["position"][0], view.y = body["position"][1];
      view.vx = body["velocity"][0], view.vy = body["velocity"][1];
      // The probe can brush a platform while the cat rises past it; a jump then is not sure.
      view.grounded = pl["isGrounded"] && std::abs(view.vy) < 0.5;
      view.airJump = pl["canDoubleJump"];
      view.alive = !pl["dead"].get<bool>();
    } else if (o["path"] == "Darkness") {
      const auto& box = c["BoxCollider2D"];
      const auto& dark = c[v.ns + ".Darkness"];
      view.darkEdge = o["position"][v.axis].get<double>() + box["offset"][0].get<double>() + box["size"][0].get<double>() / 2;
      if (dark["canMove"]) view.darkSpeed = dark["movementSpeed"].get<double>() + 0.008 * (v.axis == 0 ? view.x : view.y);
    } else if (o["path"] == "HUD/Run/ScorePlate/Value") {
      view.score = c[v.ns + ".Score"]["currentScore"];
    } else if (o["path"] == "Run") {
      view.gameOver = c[v.ns + ".GameOver"]["gameOver"];
    }
  }
  view.tiles.build(cells);
  return view;
}

/// A move: direction `dir[0]` until step `at[0]`, a jump press there, `dir[1]` until `at[1]`,
/// a press there if `press2`, then `dir[2]`. A press does what the game's would: a jump on the
/// ground, the air jump in the air if it is left, else nothing.
struct Move {
  std::array<int, 3> dir{};
  std::array<int, 2> at{kHorizon, kHorizon};
  bool press1 = false, press2 = false;
};

/// How good a move is: how far on it lands, how safely, and how soon.
struct Outcome {
  bool ok = false;
  double progress = -kInf, margin = 0;
  int steps = kHorizon;
  bool pressesNow = false;
  double endX = 0, endY = 0;  // where it lands
  bool endAirJump = false;
  bool operator<(const Outcome& o) const {
    if (ok != o.ok) return !ok;
    if (progress != o.progress) return progress < o.progress;
    if (std::abs(margin - o.margin) > 1e-9) return margin < o.margin;
    if (pressesNow != o.pressesNow) return pressesNow;  // keep the jump for when it is needed
    return steps > o.steps;
  }
};

class Model {
 public:
  Model(const View& view, const Variant& v) : view_(view), v_(v) {}

  bool solid(int x, int y, const std::vector<std::array<int, 2>>& gone) const {
    if (!view_.tiles.at(x, y)) return false;
    for (const auto& g : gone)
      if (g[0] == x && g[1] == y) return false;
    return true;
  }
  bool blocked(double px, double py, const std::vector<std::array<int, 2>>& gone) const {
    if (px - kHalfW < v_.wallLeft || px + kHalfW > v_.wallRight) return true;
    for (int x = static_cast<int>(std::floor(px - kHalfW - 0.5)); x <= static_cast<int>(std::ceil(px + kHalfW + 0.5)); ++x)
      for (int y = static_cast<int>(std::floor(py - kHalfH - 0.5)); y <= static_cast<int>(std::ceil(py + kHalfH + 0.5)); ++y)
        if (solid(x, y, gone) && std::abs(px - x) < 0.5 + kHalfW - 1e-4 && std::abs(py - y) < 0.5 + kHalfH - 1e-4) return true;
    return false;
  }

  static int directionNow(const Move& m) { return m.dir[m.at[0] > 0 ? 0 : m.at[1] > 0 ? 1 : 2]; }
  /// The first step after this one at which the move changes what is held or pressed.
  static int nextChange(const Move& m) {
    int t = kHorizon;
    if (m.at[0] > 0 && (m.press1 || m.dir[0] != m.dir[1])) t = std::min(t, m.at[0]);
    if (m.at[1] > 0 && (m.press2 || m.dir[1] != m.dir[2])) t = std::min(t, m.at[1]);
    return t;
  }
  static bool pressesNow(const Move& m) { return (m.press1 && m.at[0] == 0) || (m.press2 && m.at[1] == 0); }

  Outcome play(const Move& m) const {
    double x = view_.x, y = view_.y, vy = view_.vy;
    bool grounded = view_.grounded, airJump = view_.airJump, flown = false;
    std::vector<std::array<int, 2>> gone, touched;
    // Platforms stood on: taken away as soon as the box is out of their trigger.
    for (int cx = static_cast<int>(std::floor(x)) - 1; cx <= static_cast<int>(std::ceil(x)) + 1; ++cx)
      for (int cy = static_cast<int>(std::floor(y)) - 2; cy <= static_cast<int>(std::ceil(y)) + 1; ++cy)
        if (view_.tiles.at(cx, cy) == 2) touched.push_back({cx, cy});
    const double edge0 = view_.darkEdge;
    Outcome out;
    out.pressesNow = pressesNow(m);
    for (int step = 0; step < kHorizon; ++step) {
      const int phase = step < m.at[0] ? 0 : step < m.at[1] ? 1 : 2;
      const bool press = (m.press1 && step == m.at[0]) || (m.press2 && step == m.at[1]);
      if (press) {
        if (grounded) vy += kJump, airJump = true;
        else if (airJump) vy = kJump, airJump = false;
      }
      const double vx = m.dir[static_cast<std::size_t>(phase)] * kRun;
      vy -= kGravity * kStep;
      if (const double nx = x + vx * kStep; !blocked(nx, y, gone)) x = nx;
      const double ny = y + vy * kStep;
      if (blocked(x, ny, gone)) {
        const int under = static_cast<int>(std::lround(ny - kHalfH - 0.5));
        y = vy < 0 ? under + 0.5 + kHalfH + kRest : std::floor(ny + kHalfH + 0.5) - 0.5 - kHalfH - kRest;
        if (blocked(x, y, gone)) return out;  // wedged: the model cannot tell
        vy = 0;
      } else {
        y = ny;
      }
      // The probe under the centre.
      const int cx = static_cast<int>(std::lround(x));
      int ground = std::numeric_limits<int>::min();
      for (int cy = static_cast<int>(std::floor(y - kProbe - 0.5)); cy <= static_cast<int>(std::ceil(y)); ++cy)
        if (solid(cx, cy, gone) && cy + 0.5 >= y - kProbe && cy - 0.5 <= y) ground = std::max(ground, cy);
      const bool standing = vy == 0 && blocked(x, y - 2 * kRest, gone);
      grounded = ground != std::numeric_limits<int>::min() || standing;
      if (ground != std::numeric_limits<int>::min() &&
          std::find(touched.begin(), touched.end(), std::array<int, 2>{cx, ground}) == touched.end())
        touched.push_back({cx, ground});
      for (const auto& t : touched)
        if (!(std::abs(x - t[0]) < 0.48 + kHalfW && y + kHalfH > t[1] - 0.5 && y - kHalfH < t[1] + 0.8) &&
            std::find(gone.begin(), gone.end(), t) == gone.end())
          gone.push_back(t);
      // The dark, and the fall out of the level.
      const double edge = edge0 + view_.darkSpeed * kStep * (step + 1);
      const double head = (v_.axis == 0 ? x - 0.25 : y + kHeadY - kHeadHalf);
      if (head <= edge + 0.3 || y + kHeadY < v_.deathY) return out;
      if (!standing) flown = true;
      if (flown && standing) return landed(x, y, step, airJump, out);
    }
    if (!flown && grounded) return landed(x, y, kHorizon, airJump, out);
    return out;
  }

 private:
  /// The run of tops the cat stands on, its progress and how far the cat is from its ends.
  Outcome landed(double x, double y, int step, bool airJump, Outcome out) const {
    out.endX = x, out.endY = y, out.endAirJump = airJump;
    const int top = static_cast<int>(std::lround(y - kHalfH - kRest - 0.5));
    int c = static_cast<int>(std::lround(x));
    if (!view_.tiles.at(c, top)) c = view_.tiles.at(c - 1, top) ? c - 1 : c + 1;
    auto stand = [&](int cx) { return view_.tiles.at(cx, top) && !view_.tiles.at(cx, top + 1); };
    int a = c, b = c;
    while (stand(a - 1)) --a;
    while (stand(b + 1)) ++b;
    out.ok = true;
    out.progress = v_.axis == 0 ? b : top;
    out.margin = std::min(1.0, std::min(x - (a - 0.5), (b + 0.5) - x));
    out.steps = step;
    // The dark gains while the cat stands; keep a lead on it.
    const double edge = view_.darkEdge + view_.darkSpeed * kStep * step;
    const double lead = (v_.axis == 0 ? x : y) - edge;
    if (lead < 3) out.margin -= (3 - lead);
    return out;
  }

  const View& view_;
  const Variant& v_;
  friend std::pair<Move, Outcome> choose(const View&, const Variant&, bool);
};

/// The best move from what the dump shows, with its outcome.
/// When no move gains, it looks one landing further: a way down may lead up again.
std::pair<Move, Outcome> choose(const View& view, const Variant& v, bool lookFurther = true) {
  const Model model(view, v);
  Move bestMove;
  Outcome best;
  std::vector<std::pair<Move, Outcome>> landings;
  auto consider = [&](const Move& m) {
    const Outcome o = model.play(m);
    if (best < o) best = o, bestMove = m;
    if (lookFurther && o.ok) landings.emplace_back(m, o);
  };
  const std::array<int, 3> dirs{1, 0, -1};
  const int forward = 1;
  if (view.grounded) {
    for (int a : dirs) consider(Move{{a, a, a}});
    for (int t1 : {0, 4, 7, 11, 16, 22, 30, 40})
      for (int a : dirs) {
        if (t1 == 0 && a != forward) continue;  // nothing of the first direction is played
        if (t1 > 0 && a == 0) continue;         // waiting in place gains nothing
        for (int b : dirs)
          for (int s : t1 == 0 ? std::vector<int>{3, 6, 10, 14, 18, 22, 26, 30, 36, 44} : std::vector<int>{4, 8, 14, 20, 28, 40})
            for (bool air : {false, true})
              for (int c : dirs) consider(Move{{a, b, c}, {t1, t1 + s}, true, air});
      }
  } else {
    for (int s : {0, 2, 4, 7, 10, 14, 18, 24, 30, 40})
      for (int b : dirs)
        for (int c : dirs)
          for (bool air : {false, true}) {
            if (air && !view.airJump) continue;
            consider(Move{{b, b, c}, {0, s}, false, air});
          }
    if (view.airJump)
      for (int b : dirs) consider(Move{{b, b, b}, {0, kHorizon}, true, false}), consider(Move{{b, b, b}, {0, 6}, true, false});
  }
  if (lookFurther && view.grounded) {
    const double here = model.landed(view.x, view.y, 0, view.airJump, Outcome{}).progress;
    // Nothing gains, and (running) the end of this run of ground is near.
    if (best.progress <= here && (v.axis == 1 || here - view.x < 3)) {
      std::sort(landings.begin(), landings.end(), [](const auto& a, const auto& b) { return b.second < a.second; });
      std::vector<std::array<long, 2>> seen;
      double further = here;
      for (const auto& [m, o] : landings) {
        const std::array<long, 2> cell{std::lround(o.endX), std::lround(o.endY)};
        if (std::find(seen.begin(), seen.end(), cell) != seen.end() || seen.size() >= 12) continue;
        seen.push_back(cell);
        View next = view;
        next.x = o.endX, next.y = o.endY, next.vx = next.vy = 0;
        next.grounded = true, next.airJump = o.endAirJump;
        next.darkEdge += view.darkSpeed * kStep * o.steps;
        const Outcome then = choose(next, v, false).second;
        if (then.ok && then.progress > further) further = then.progress, bestMove = m, best = o;
      }
    }
  }
  return {bestMove, best};
}

std::string keyFor(int dir) { return dir > 0 ? "D" : "A"; }

struct RunResult {
  int score = 0;
  long frames = 0, dumps = 0;
  Json last;
};

/// Plays the game scene from its first frame until the run is over (or the score is reached).
RunResult play(testsupport::ControlledGame& game, Json d, const Variant& v, long frameCap,
               int scoreGoal = std::numeric_limits<int>::max()) {
  int held = 0;  // the direction key held down
  const bool trace = std::getenv("JUMPER_BOT_TRACE") != nullptr;
  const long start = game.frame();
  long dumps = 0;
  View view = look(d, v);
  while (!view.gameOver && game.frame() - start < frameCap && view.score < scoreGoal) {
    if (!view.alive || !component(d, "Player", v.ns + ".Player")) {
      d = parseFor(game.stepText(5), v);
      view = look(d, v);
      continue;
    }
    const auto [move, outcome] = choose(view, v);
    const long next = game.frame() + 1;
    const int dir = Model::directionNow(move);
    if (dir != held) {
      if (held) game.send(std::to_string(next) + " key " + keyFor(held) + " up");
      if (dir) game.send(std::to_string(next) + " key " + keyFor(dir) + " down");
      held = dir;
    }
    int frames;
    if (Model::pressesNow(move)) {
      game.send(std::to_string(next) + " key Space down");
      game.send(std::to_string(next + 1) + " key Space up");
      frames = 2;
    } else {
      // Look again just before the next thing the move does, or once it has landed (a physics
      // step is 1.2 frames).
      int wait = static_cast<int>(Model::nextChange(move) * 1.2) - 1;
      if (!view.grounded) wait = std::min(wait, static_cast<int>(std::max(outcome.steps, 1) * 1.2) - 1);
      frames = std::clamp(wait, 1, view.grounded ? v.groundLook : v.airLook);
    }
    if (trace) {
      std::printf("frame %ld: at (%.2f, %.2f) v (%.2f, %.2f) %s%s dark %.2f; move %d/%d@%d%s/%d@%d%s -> %s %.0f margin %.2f in %d\n",
                  game.frame(), view.x, view.y, view.vx, view.vy, view.grounded ? "ground" : "air",
                  view.airJump ? "+air" : "", view.darkEdge, move.dir[0], move.dir[1], move.at[0], move.press1 ? "J" : "",
                  move.dir[2], move.at[1], move.press2 ? "J" : "", outcome.ok ? "lands" : "FAILS", outcome.progress,
                  outcome.margin, outcome.steps);
      for (int y = static_cast<int>(view.y) + 3; y >= static_cast<int>(view.y) - 4; --y) {
        std::printf("   ");
        for (int x = static_cast<int>(view.x) - 4; x <= static_cast<int>(view.x) + 6; ++x)
          std::printf("%c", ".#t"[view.tiles.at(x, y)]);
        std::printf("\n");
      }
    }
    const std::string text = game.stepText(frames);
    ++dumps;
    d = parseFor(text, v);
    view = look(d, v);
  }
  if (held) game.send(std::to_string(game.frame() + 1) + " key " + keyFor(held) + " up");
  return {view.score, game.frame() - start, dumps, d};
}

int money(const Json& d) { return d["settings"].contains("money") ? d["settings"]["money"].get<int>() : 0; }

class JumperBot : public ::testing::Test {
 protected:
  void SetUp() override {
    data = fs::temp_directory_path() / ("mimicat-jumper-bot-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(data);
  }
  void TearDown() override {
    fs::remove_all(data);
    fs::remove(data.string() + ".err");
  }

  /// From the menu, a press, and the game scene's first frame.
  Json leaveMenu(testsupport::ControlledGame& game, const Variant& v) {
    Json d = game.step(30);
    EXPECT_EQ(d["scene"], v.menu);
    game.send(std::to_string(game.frame() + 1) + " down 270 480");
    game.send(std::to_string(game.frame() + 2) + " up 270 480");
    for (int i = 0; i < 40 && d["scene"] == v.menu; ++i) d = game.step(5);
    EXPECT_EQ(d["scene"], v.game) << "the game starts 1.5 s after the press";
    return d;
  }

  /// The game's error lines (and fatal ones) on its standard error.
  std::string errors() const {
    std::ifstream in(data.string() + ".err");
    std::string out;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("error: ", 0) == 0 || line.rfind("mimicat: ", 0) == 0) out += line + "\n";
    return out;
  }

  static std::string seed() { return std::getenv("JUMPER_BOT_SEED") ? std::getenv("JUMPER_BOT_SEED") : "3"; }

  fs::path data;
};

/// A whole run streams chunk after chunk, the most objects any scene makes; far below the limits
/// that stop a runaway template.
void expectFarBelowTheObjectLimits(const Json& d) {
  EXPECT_LT(d["objectCounts"]["peakLive"].get<std::size_t>(), eng::Engine::kMaxObjects / 10);
  EXPECT_LT(d["objectCounts"]["peakMadeInAFrame"].get<std::size_t>(), eng::Engine::kMaxMadeInAFrame / 10);
}

/// A sanitized build runs the game and the bot's search many times slower: a whole run there
/// takes far longer than a test may, and the jumper's code is covered there by its own tests.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

}  // namespace

TEST_F(JumperBot, RunsFromTheMenuUntilTheDarkCatchesItAndIsPaidThenRestarts) {
  if (kSanitized) GTEST_SKIP() << "a whole bot run is for the optimised build";
  const Variant& v = kRunning;
  testsupport::ControlledGame game({"--scene", v.menu, "--data-dir", data.string(), "--seed", seed()}, data.string() + ".err");
  Json d = leaveMenu(game, v);
  const int before = money(d);
  const RunResult run = play(game, d, v, 20000);
  d = game.step(2);
  std::printf("running bot: score %d in %ld frames of play (%ld dumps)\n", run.score, run.frames, run.dumps);
  RecordProperty("score", run.score);
  ASSERT_TRUE((*component(d, "Run", v.ns + ".GameOver"))["gameOver"]) << "the dark ended the run";
  EXPECT_GE(run.score, 1000);
  EXPECT_EQ(money(d), before + run.score / 5) << "the run's coins are paid at the death";
  EXPECT_EQ((*component(d, "HUD/GameOver/Card/CoinsPlate/Value", "Text"))["text"], "+" + std::to_string(run.score / 5));
  EXPECT_EQ(errors(), "");
  expectFarBelowTheObjectLimits(d);

  game.send(std::to_string(game.frame() + 1) + " click HUD/GameOver/Card/Restart");
  d = game.step(4);
  EXPECT_EQ(d["scene"], v.restartScene);
  game.send(std::to_string(game.frame() + 1) + " key D down");
  d = game.step(60);
  const View again = look(d, v);
  EXPECT_FALSE(again.gameOver);
  EXPECT_TRUE(again.alive);
  EXPECT_GT(again.x, -6 + 5) << "a new run: the cat runs again";
  EXPECT_EQ(money(d), before + run.score / 5);
  EXPECT_EQ(game.finish(), 0);
}

TEST_F(JumperBot, ClimbsFromTheMenuUntilTheDarkCatchesItThenAPressClimbsAgain) {
  if (kSanitized) GTEST_SKIP() << "a whole bot run is for the optimised build";
  const Variant& v = kClimbing;
  testsupport::ControlledGame game({"--scene", v.menu, "--data-dir", data.string(), "--seed", seed()}, data.string() + ".err");
  Json d = leaveMenu(game, v);
  const int before = money(d);
  const RunResult run = play(game, d, v, 20000);
  d = game.step(2);
  std::printf("climbing bot: score %d in %ld frames of play (%ld dumps)\n", run.score, run.frames, run.dumps);
  RecordProperty("score", run.score);
  ASSERT_TRUE((*component(d, "Run", v.ns + ".GameOver"))["gameOver"]) << "the dark ended the run";
  EXPECT_GE(run.score, 300);
  EXPECT_EQ(money(d), before) << "the climb pays no coins";
  EXPECT_EQ(errors(), "");
  expectFarBelowTheObjectLimits(d);

  d = game.step(30);
  EXPECT_EQ(d["scene"], v.game);
  game.send(std::to_string(game.frame() + 1) + " down 270 140");
  game.send(std::to_string(game.frame() + 2) + " up 270 140");
  d = game.step(4);
  const View again = look(d, v);
  EXPECT_EQ(d["scene"], v.restartScene);
  EXPECT_FALSE(again.gameOver) << "a press after the game over climbs again";
  EXPECT_TRUE(again.alive);
  EXPECT_EQ(again.score, 0);
  EXPECT_EQ(game.finish(), 0);
}

TEST_F(JumperBot, AStandardFormatterBestIsShownAndANewBestIsWhatTheFormatterWouldWrite) {
  const Variant& v = kRunning;
  const fs::path fixtures(MIMICAT_JUMPER_FIXTURES);
  fs::create_directories(data);
  // Written by the standard formatter from a library of another name.
  fs::copy_file(fixtures / "standard-oldscores-horizontal-30.dat", data / "leveldata.dat");
  auto label = [&](const Json& d) { return (*component(d, "HUD/Best/Label", "Text"))["text"].get<std::string>(); };
  int best = 0;
  {
    testsupport::ControlledGame game({"--scene", v.menu, "--data-dir", data.string(), "--seed", seed()}, data.string() + ".err");
    Json d = game.step(2);
    EXPECT_EQ(label(d), "Highscore: 30");
    d = leaveMenu(game, v);
    d = play(game, d, v, 3000, 45).last;
    // Then back into the dark.
    game.send(std::to_string(game.frame() + 1) + " key D up");
    game.send(std::to_string(game.frame() + 1) + " key A down");
    for (int i = 0; i < 100 && !look(d, v).gameOver; ++i) d = game.step(10);
    ASSERT_TRUE(look(d, v).gameOver);
    best = look(d, v).score;
    ASSERT_GT(best, 30);
    EXPECT_EQ(game.finish(), 0);
    EXPECT_EQ(errors(), "");
  }
  // The standard formatter's record for our library differs from the fixture only in the score.
  std::ifstream in(fixtures / "standard-mimicat-horizontal-70000.dat", std::ios::binary);
  std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(expected.size(), 157u);
  for (int i = 0; i < 4; ++i) expected[152 + static_cast<std::size_t>(i)] = static_cast<char>((best >> (8 * i)) & 0xff);
  std::ifstream written(data / "leveldata.dat", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()), expected);

  testsupport::ControlledGame again({"--scene", v.menu, "--data-dir", data.string()}, data.string() + ".err");
  EXPECT_EQ(label(again.step(2)), "Highscore: " + std::to_string(best)) << "a fresh launch reads the new best";
  EXPECT_EQ(again.finish(), 0);
  EXPECT_EQ(errors(), "");
}

TEST_F(JumperBot, AWorseRunKeepsTheBestAndADashAndAClimbEachKeepTheirOwn) {
  fs::create_directories(data);
  std::ofstream(data / "leveldata.dat", std::ios::binary) << jumper::scoreRecordBytes(jumper::kHorizontalScores, 402);
  auto bytes = [&](const std::string& name) {
    std::ifstream in(data / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  auto label = [&](const Json& d, const std::string& path) {
    return (*component(d, path, "Text"))["text"].get<std::string>();
  };
  // A short run from the menu: far enough on for the dark to set off, then waiting for it (the
  // dash backs into it).
  auto shortRun = [&](const Variant& v, int goal) {
    testsupport::ControlledGame game({"--scene", v.menu, "--data-dir", data.string(), "--seed", seed()},
                                     data.string() + ".err");
    Json d = leaveMenu(game, v);
    d = play(game, d, v, 3000, goal).last;
    if (v.axis == 0) game.send(std::to_string(game.frame() + 1) + " key A down");
    for (int i = 0; i < 300 && !look(d, v).gameOver; ++i) d = game.step(10);
    EXPECT_TRUE(look(d, v).gameOver);
    EXPECT_EQ(game.finish(), 0);
    EXPECT_EQ(errors(), "");
    return std::make_pair(look(d, v).score, label(d, "HUD/GameOver/Card/BestPlate/Value"));
  };
  auto menuLabel = [&](const Variant& v) {
    testsupport::ControlledGame game({"--scene", v.menu, "--data-dir", data.string()}, data.string() + ".err");
    const std::string text = label(game.step(2), "HUD/Best/Label");
    EXPECT_EQ(game.finish(), 0);
    return text;
  };

  const auto [dash, dashBest] = shortRun(kRunning, 6);  // the dark sets off past x 10
  ASSERT_GT(dash, 0);
  ASSERT_LT(dash, 402);
  EXPECT_EQ(dashBest, "402") << "the game over shows the best on file";
  EXPECT_EQ(bytes("leveldata.dat"), jumper::scoreRecordBytes(jumper::kHorizontalScores, 402));
  EXPECT_EQ(menuLabel(kRunning), "Highscore: 402");

  const auto [climb, climbBest] = shortRun(kClimbing, 4);  // and the climb's past a height of 5
  ASSERT_GT(climb, 0);
  EXPECT_EQ(climbBest, std::to_string(climb));
  EXPECT_EQ(bytes("leveldata-vertical.dat"), jumper::scoreRecordBytes(jumper::kVerticalScores, climb));
  EXPECT_EQ(bytes("leveldata.dat"), jumper::scoreRecordBytes(jumper::kHorizontalScores, 402)) << "the climb keeps the dash's best";
  EXPECT_EQ(menuLabel(kRunning), "Highscore: 402");
  EXPECT_EQ(menuLabel(kClimbing), "Highscore: " + std::to_string(climb));
}
