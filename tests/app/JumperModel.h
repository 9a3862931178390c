// What the jumper bots know of the game: what a dump shows (the platforms, the cat's position
// and speed, the edge of the dark), a small model of the cat's physics, and a planner that tries
// the moves the cat could make from a state (run, wait, jump now or later, turn in the air, the
// air jump) on that model and keeps the one that lands furthest on.
//
// The model: a 0.8 x 0.9 box at the 0.02 s physics step under gravity 29.43, running at 12
// units/s while a direction is held and standing still when none is, a jump or an air jump
// giving 14 units/s up. A platform the cat has stood on drops once the cat's box leaves its
// trigger, so the model takes it away then. The climb's ledges are one-way: the box rises and
// runs through them and lands on them from above.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace jumpermodel {

using Json = nlohmann::json;

constexpr double kStep = 0.02, kRun = 12, kJump = 14, kGravity = 9.81 * 3;
constexpr double kFramesPerStep = 1.2;  // a 1/60 s frame against the 0.02 s physics step
constexpr double kHalfW = 0.4, kHalfH = 0.45, kProbe = 0.58;
constexpr double kHeadY = 0.32, kHeadHalf = 0.15;
constexpr double kRest = 0.015;  // how far above a top the physics keeps the cat's box
constexpr double kRising = 0.5;  // faster up than this, the cat's feet find no ground
constexpr int kHorizon = 150;
constexpr double kInf = std::numeric_limits<double>::infinity();

/// What the bots need to know of a variant.
struct Variant {
  std::string ns, menu, game, restartScene;
  int axis;                    // 0: the level runs along x, 1: it climbs along y
  double deathY;               // the cat is lost below this (the running variant only)
  double wallLeft, wallRight;  // the climb's side walls (inner faces)
  bool oneWay;                 // platforms are landed on from above only
  double halfWidth;            // half the picture's width in world units (its half height is 10)
  int groundLook, airLook;     // the most frames between two looks of the quick bot
};

inline const Variant kRunning{"Hoplark.Horizontal", "DuskDashMenu", "Game_Horizontal", "game2", 0, -4, -kInf, kInf,
                              false, 8, 10, 6};
inline const Variant kClimbing{"Hoplark.Verical", "DuskClimbMenu", "Game_Vertical", "Game_Vertical", 1, -kInf, -0.5,
                               10.5, true, 5.625, 8, 4};

inline const Json* find(const Json& dump, const std::string& path) {
  for (const auto& o : dump["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

inline const Json* component(const Json& dump, const std::string& path, const std::string& type) {
  const Json* o = find(dump, path);
  return o && (*o)["components"].contains(type) ? &(*o)["components"][type] : nullptr;
}

/// A dump with only what the bots read: the big dumps of a long run parse several times faster.
inline Json parseFor(const std::string& text, const Variant& v) {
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
  void set(int x, int y, int value) {
    if (x >= x0_ && y >= y0_ && x < x0_ + w_ && y < y0_ + h_) cells_[index(x, y)] = static_cast<char>(value);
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

/// The dump as the bot sees it; `onScreen` keeps to what the picture shows: the platforms inside
/// it, and the dark only when its edge is in it.
inline View look(const Json& d, const Variant& v, bool onScreen = false) {
  View view;
  const std::string platform = v.ns + ".Platform";
  std::vector<std::array<int, 3>> cells;
  double camX = 0, camY = 0;
  if (const Json* cam = find(d, "Main Camera")) camX = (*cam)["position"][0], camY = (*cam)["position"][1];
  auto shown = [&](double x, double y, double margin) {
    return !onScreen || (std::abs(x - camX) < v.halfWidth + margin && std::abs(y - camY) < 10 + margin);
  };
  for (const auto& o : d["objects"]) {
    const auto& c = o["components"];
    if (c.contains(platform)) {
      const auto& p = c[platform];
      if (!o["active"] || p["falling"] || p["beingDestroyed"] || c["Rigidbody2D"]["bodyType"] != 1) continue;
      const double x = o["position"][0], y = o["position"][1];
      if (!shown(x, y, 0.4)) continue;
      cells.push_back({static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), p["playerTouched"] ? 2 : 1});
    } else if (o["path"] == "Player") {
      const auto& body = c["Rigidbody2D"];
      const auto& pl = c[v.ns + ".Player"];
      view.x = body["position"][0], view.y = body["position"][1];
      view.vx = body["velocity"][0], view.vy = body["velocity"][1];
      // The probe can brush a platform while the cat rises past it; a jump then is not sure.
      view.grounded = pl["isGrounded"] && std::abs(view.vy) < kRising;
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
  if (onScreen && !shown(v.axis == 0 ? view.darkEdge : camX, v.axis == 1 ? view.darkEdge : camY, 0)) {
    view.darkEdge = -kInf;
    view.darkSpeed = 0;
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

/// What is held and pressed in one physics step.
struct StepInput {
  int dir = 0;
  bool press = false;
};

inline std::vector<StepInput> stepsOf(const Move& m) {
  std::vector<StepInput> out(kHorizon);
  for (int step = 0; step < kHorizon; ++step) {
    const int phase = step < m.at[0] ? 0 : step < m.at[1] ? 1 : 2;
    out[static_cast<std::size_t>(step)] = {m.dir[static_cast<std::size_t>(phase)],
                                           (m.press1 && step == m.at[0]) || (m.press2 && step == m.at[1])};
  }
  return out;
}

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

/// The cat between two steps of the model.
struct State {
  double x = 0, y = 0, vy = 0;
  bool grounded = false, airJump = false;
  std::vector<std::array<int, 2>> gone, touched;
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
  /// Whether the box at (px, py) overlaps a wall or (solid platforms) a platform.
  bool blocked(double px, double py, const std::vector<std::array<int, 2>>& gone) const {
    if (px - kHalfW < v_.wallLeft || px + kHalfW > v_.wallRight) return true;
    if (v_.oneWay) return false;
    for (int x = static_cast<int>(std::floor(px - kHalfW - 0.5)); x <= static_cast<int>(std::ceil(px + kHalfW + 0.5)); ++x)
      for (int y = static_cast<int>(std::floor(py - kHalfH - 0.5)); y <= static_cast<int>(std::ceil(py + kHalfH + 0.5)); ++y)
        if (solid(x, y, gone) && std::abs(px - x) < 0.5 + kHalfW - 1e-4 && std::abs(py - y) < 0.5 + kHalfH - 1e-4) return true;
    return false;
  }
  /// The highest one-way top the box's bottom passes falling from `py` to `ny`, if any.
  bool landsOnOneWay(double px, double py, double ny, const std::vector<std::array<int, 2>>& gone, int& top) const {
    for (int y = static_cast<int>(std::floor(py - kHalfH - 0.5)) + 1; y >= static_cast<int>(std::floor(ny - kHalfH - 0.5)); --y) {
      const double t = y + 0.5;
      if (t > py - kHalfH + 0.05 || t <= ny - kHalfH) continue;
      for (int x = static_cast<int>(std::floor(px - kHalfW - 0.5)); x <= static_cast<int>(std::ceil(px + kHalfW + 0.5)); ++x)
        if (solid(x, y, gone) && std::abs(px - x) < 0.5 + kHalfW - 1e-4) {
          top = y;
          return true;
        }
    }
    return false;
  }
  /// Whether a top holds the box up at (px, py).
  bool supported(double px, double py, const std::vector<std::array<int, 2>>& gone) const {
    const int y = static_cast<int>(std::lround(py - kHalfH - kRest - 0.5));
    if (std::abs((y + 0.5) - (py - kHalfH - kRest)) > 0.01) return false;
    for (int x = static_cast<int>(std::floor(px - kHalfW - 0.5)); x <= static_cast<int>(std::ceil(px + kHalfW + 0.5)); ++x)
      if (solid(x, y, gone) && std::abs(px - x) < 0.5 + kHalfW - 1e-4) return true;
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

  State start() const {
    State s;
    s.x = view_.x, s.y = view_.y, s.vy = view_.vy;
    s.grounded = view_.grounded, s.airJump = view_.airJump;
    // Platforms stood on: taken away as soon as the box is out of their trigger.
    for (int cx = static_cast<int>(std::floor(s.x)) - 1; cx <= static_cast<int>(std::ceil(s.x)) + 1; ++cx)
      for (int cy = static_cast<int>(std::floor(s.y)) - 2; cy <= static_cast<int>(std::ceil(s.y)) + 1; ++cy)
        if (view_.tiles.at(cx, cy) == 2) s.touched.push_back({cx, cy});
    return s;
  }

  /// One physics step of the model; false when the cat is lost (the dark, a fall) or wedged.
  bool advance(State& s, StepInput in, int step, bool& standing) const {
    if (in.press) {
      if (s.grounded) s.vy += kJump, s.airJump = true;
      else if (s.airJump) s.vy = kJump, s.airJump = false;
    }
    s.vy -= kGravity * kStep;
    if (const double nx = s.x + in.dir * kRun * kStep; !blocked(nx, s.y, s.gone)) s.x = nx;
    const double ny = s.y + s.vy * kStep;
    int top = 0;
    if (v_.oneWay) {
      if (s.vy < 0 && landsOnOneWay(s.x, s.y, ny, s.gone, top)) {
        s.y = top + 0.5 + kHalfH + kRest;
        s.vy = 0;
      } else {
        s.y = ny;
      }
    } else if (blocked(s.x, ny, s.gone)) {
      const int under = static_cast<int>(std::lround(ny - kHalfH - 0.5));
      s.y = s.vy < 0 ? under + 0.5 + kHalfH + kRest : std::floor(ny + kHalfH + 0.5) - 0.5 - kHalfH - kRest;
      if (blocked(s.x, s.y, s.gone)) return false;  // wedged: the model cannot tell
      s.vy = 0;
    } else {
      s.y = ny;
    }
    // The probe under the centre: no ground while rising, nor in a ledge the cat is inside.
    const int cx = static_cast<int>(std::lround(s.x));
    int ground = std::numeric_limits<int>::min();
    for (int cy = static_cast<int>(std::floor(s.y - kProbe - 0.5)); cy <= static_cast<int>(std::ceil(s.y)); ++cy)
      if (solid(cx, cy, s.gone) && cy + 0.5 >= s.y - kProbe && cy - 0.5 <= s.y && cy + 0.5 <= s.y - kHalfH + 0.05)
        ground = std::max(ground, cy);
    if (s.vy > kRising) ground = std::numeric_limits<int>::min();
    standing = s.vy == 0 && supported(s.x, s.y, s.gone);
    s.grounded = ground != std::numeric_limits<int>::min() || standing;
    if (ground != std::numeric_limits<int>::min() &&
        std::find(s.touched.begin(), s.touched.end(), std::array<int, 2>{cx, ground}) == s.touched.end())
      s.touched.push_back({cx, ground});
    for (const auto& t : s.touched)
      if (!(std::abs(s.x - t[0]) < 0.48 + kHalfW && s.y + kHalfH > t[1] - 0.5 && s.y - kHalfH < t[1] + trigger()) &&
          std::find(s.gone.begin(), s.gone.end(), t) == s.gone.end())
        s.gone.push_back(t);
    // The dark, and the fall out of the level.
    const double edge = view_.darkEdge + view_.darkSpeed * kStep * (step + 1);
    const double head = v_.axis == 0 ? s.x - 0.25 : s.y + kHeadY - kHeadHalf;
    return !(head <= edge + 0.3 || s.y + kHeadY < v_.deathY);
  }

  /// The state after the first `n` of `inputs` from the view; false if the cat is lost on the way.
  bool predict(const std::vector<StepInput>& inputs, int n, State& s) const {
    s = start();
    bool standing = false;
    for (int step = 0; step < n; ++step)
      if (!advance(s, step < static_cast<int>(inputs.size()) ? inputs[static_cast<std::size_t>(step)] : StepInput{}, step,
                   standing))
        return false;
    return true;
  }

  Outcome play(const Move& m) const {
    const std::vector<StepInput> inputs = stepsOf(m);
    State s = start();
    bool flown = false;
    Outcome out;
    out.pressesNow = pressesNow(m);
    for (int step = 0; step < kHorizon; ++step) {
      bool standing = false;
      if (!advance(s, inputs[static_cast<std::size_t>(step)], step, standing)) return out;
      if (!standing) flown = true;
      if (flown && standing) return landed(s.x, s.y, step, s.airJump, out);
    }
    if (!flown && s.grounded) return landed(s.x, s.y, kHorizon, s.airJump, out);
    return out;
  }

  /// The run of tops the cat stands on, its progress and how far the cat is from its ends.
  Outcome landed(double x, double y, int step, bool airJump, Outcome out) const {
    out.endX = x, out.endY = y, out.endAirJump = airJump;
    const int top = static_cast<int>(std::lround(y - kHalfH - kRest - 0.5));
    int c = static_cast<int>(std::lround(x));
    if (!view_.tiles.at(c, top)) c = view_.tiles.at(c - 1, top) ? c - 1 : c + 1;
    auto stand = [&](int cx) { return view_.tiles.at(cx, top) && (v_.oneWay || !view_.tiles.at(cx, top + 1)); };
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

 private:
  /// How far above a tile's centre its trigger reaches: the climb's ledges keep a jump straight up.
  double trigger() const { return v_.oneWay ? 4.2 : 0.8; }

  const View& view_;
  const Variant& v_;
};

/// Every move the planner tries from the view, with its outcome.
inline std::vector<std::pair<Move, Outcome>> candidates(const View& view, const Variant& v) {
  const Model model(view, v);
  std::vector<std::pair<Move, Outcome>> out;
  auto consider = [&](const Move& m) { out.emplace_back(m, model.play(m)); };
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
  return out;
}

/// The best move from what the view shows, with its outcome. When no move gains, it looks one
/// landing further: a way down may lead up again.
inline std::pair<Move, Outcome> choose(const View& view, const Variant& v, bool lookFurther = true) {
  const Model model(view, v);
  Move bestMove;
  Outcome best;
  std::vector<std::pair<Move, Outcome>> landings;
  for (const auto& [m, o] : candidates(view, v)) {
    if (best < o) best = o, bestMove = m;
    if (lookFurther && o.ok) landings.emplace_back(m, o);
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

inline std::string keyFor(int dir) { return dir > 0 ? "D" : "A"; }

inline int money(const Json& d) { return d["settings"].contains("money") ? d["settings"]["money"].get<int>() : 0; }

}  // namespace jumpermodel
