// A player model: a bot that plays each jumper as a person does, through --control. It acts on
// what the picture shows (the platforms inside it, the cat, the dark once its edge is in sight),
// and what it decides lands 200 ms after what it saw, each press and each change of direction
// a further 83 ms early or late at random. Like a person it anticipates: it plans from what it
// saw moved on by what it has already set going, and it prefers a move that still lands when its
// timing is off to one that lands further only when it is not. Over ten seeds its median run is
// what a first-time player should reach, and wherever it holds a direction on flat ground the cat
// runs on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/ControlledGame.h"
#include "tests/app/JumperModel.h"

namespace fs = std::filesystem;
using namespace jumpermodel;

namespace {

constexpr long kDelay = 12;  // 200 ms from seeing to the hand moving
constexpr int kError = 5;    // up to 83 ms early or late
constexpr int kLook = 3;     // a look every 50 ms
constexpr int kSeeds = 10;
constexpr int kThreads = 3;

/// Physics steps done by the end of frame `n` (five steps to six frames).
long stepsBy(long frame) { return frame * 5 / 6; }
/// The frame in which step `s` (counted from 1) runs.
long frameOfStep(long s) { return (6 * s + 4) / 5; }

/// What the hands have been told to do, frame by frame, and the key lines that do it.
class Hands {
 public:
  explicit Hands(testsupport::ControlledGame& game) : game_(game) {}

  int directionAt(long frame) const {
    int d = 0;
    for (const auto& [f, dir] : changes_)
      if (f <= frame) d = dir;
    return d;
  }
  int lastDirection() const { return changes_.empty() ? 0 : changes_.back().second; }
  bool pressPendingAfter(long frame) const {
    return std::any_of(presses_.begin(), presses_.end(), [frame](long f) { return f > frame; });
  }
  bool pressedIn(long from, long to) const {
    return std::any_of(presses_.begin(), presses_.end(), [&](long f) { return f > from && f <= to; });
  }
  bool changedIn(long from, long to) const {
    return std::any_of(changes_.begin(), changes_.end(), [&](const auto& c) { return c.first > from && c.first <= to; });
  }
  /// What step `s` (counted from 1) is given: the direction held before its frame, and a jump if
  /// a press came in the frame before it.
  StepInput step(long s) const {
    StepInput in{directionAt(frameOfStep(s) - 1), false};
    for (long f : presses_)
      if (stepsBy(f) + 1 == s) in.press = true;
    return in;
  }

  /// A hand does one thing with a key at a time: a change of direction comes two frames or more
  /// after the one before, as does a press after a press.
  void hold(int dir, long frame) {
    const int before = lastDirection();
    if (dir == before) return;
    if (!changes_.empty()) frame = std::max(frame, changes_.back().first + 2);
    if (before) game_.send(std::to_string(frame) + " key " + keyFor(before) + " up");
    if (dir) game_.send(std::to_string(frame) + " key " + keyFor(dir) + " down");
    changes_.emplace_back(frame, dir);
  }
  void press(long frame) {
    if (!presses_.empty()) frame = std::max(frame, presses_.back() + 2);
    game_.send(std::to_string(frame) + " key Space down");
    game_.send(std::to_string(frame + 1) + " key Space up");
    presses_.push_back(frame);
  }

 private:
  testsupport::ControlledGame& game_;
  std::vector<std::pair<long, int>> changes_;
  std::vector<long> presses_;
};

/// The view `ahead` steps on, as the model expects it after the inputs already given.
View anticipate(const View& seen, const Variant& v, const Hands& hands, long frame, long ahead, bool& lost) {
  std::vector<StepInput> inputs;
  const long from = stepsBy(frame);
  for (long k = 0; k < ahead; ++k) inputs.push_back(hands.step(from + 1 + k));
  const Model model(seen, v);
  State s;
  lost = !model.predict(inputs, static_cast<int>(ahead), s);
  View next = seen;
  next.x = s.x, next.y = s.y, next.vy = s.vy;
  next.grounded = s.grounded && std::abs(s.vy) < kRising;
  next.airJump = s.airJump;
  for (const auto& t : s.touched) next.tiles.set(t[0], t[1], 2);
  for (const auto& g : s.gone) next.tiles.set(g[0], g[1], 0);
  next.darkEdge += seen.darkSpeed * kStep * static_cast<double>(ahead);
  return next;
}

/// The step of the move's first press, or -1.
long firstPress(const Move& m) {
  if (m.press1) return m.at[0];
  return m.press2 ? m.at[1] : -1;
}

/// `m` with its timings moved by `by` steps.
Move shifted(Move m, int by) {
  for (int& a : m.at)
    if (a > 0 && a < kHorizon) a = std::max(0, a + by);
  return m;
}

/// The move a person would make from `view`: of the moves that land furthest, the one whose
/// worst landing when its timing is off by up to four steps is best.
std::pair<Move, Outcome> chooseLikeAPerson(const View& view, const Variant& v) {
  const Model model(view, v);
  auto all = candidates(view, v);
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return b.second < a.second; });
  std::pair<Move, Outcome> best{Move{}, Outcome{}};
  Outcome bestWorst;
  int tried = 0;
  for (const auto& [m, o] : all) {
    if (!o.ok || ++tried > 30) break;
    Outcome worst = o;
    for (int by : {-4, -2, 2, 4})
      if (const Outcome off = model.play(shifted(m, by)); off < worst) worst = off;
    if (bestWorst < worst) bestWorst = worst, best = {m, o};
  }
  const double here = view.grounded ? model.landed(view.x, view.y, 0, view.airJump, Outcome{}).progress : -kInf;
  // Nothing sure gains: what the quick eye would do, looking a landing further.
  if (!bestWorst.ok || bestWorst.progress <= here) return choose(view, v);
  return best;
}

struct PersonRun {
  int seed = 0, score = 0;
  long frames = 0;
  int stands = 0;  // looks at which the cat, held on flat ground, had stopped
  std::string standsAt;
};

/// Leaves the menu as a person does, then plays one run until the dark or a fall ends it, or
/// `scoreCap` is reached.
PersonRun playLikeAPerson(const Variant& v, int seed, int scoreCap, const fs::path& data) {
  PersonRun out;
  out.seed = seed;
  fs::remove_all(data);
  testsupport::ControlledGame game({"--scene", v.menu, "--data-dir", data.string(), "--seed", std::to_string(seed)});
  Json d = parseFor(game.stepText(40), v);
  game.send(std::to_string(game.frame() + 1) + " down 270 480");
  game.send(std::to_string(game.frame() + 2) + " up 270 480");
  for (int i = 0; i < 40 && d["scene"] == v.menu; ++i) d = parseFor(game.stepText(5), v);
  if (d["scene"] != v.game) return out;
  const bool trace = std::getenv("JUMPER_PERSON_TRACE") && std::atoi(std::getenv("JUMPER_PERSON_TRACE")) == seed;
  // Pictures to look at (of the next frame run, so the run goes as it would): its start, its
  // middle and its card.
  const char* shots = std::getenv("JUMPER_PERSON_SHOTS");
  const auto shoot = [&](const char* what) {
    if (shots)
      game.send(std::to_string(game.frame() + 1) + " screenshot " + shots + "/" + v.game + "-" + std::to_string(seed) +
                "-" + what + ".png");
  };
  bool shotStart = false, shotMiddle = false;
  std::mt19937 rng(static_cast<unsigned>(seed));
  std::uniform_int_distribution<int> error(-kError, kError);
  Hands hands(game);
  const long start = game.frame();
  View seen = look(d, v, true);
  View before = seen;
  View lastExpected;
  long lookedAt = game.frame();
  while (!seen.gameOver && seen.score < scoreCap && game.frame() - start < 60 * 600) {
    if (!shotStart && game.frame() - start >= 90) shoot("start"), shotStart = true;  // as the run begins
    if (!shotMiddle && seen.score >= scoreCap / 4) shoot("middle"), shotMiddle = true;
    if (seen.alive && component(d, "Player", v.ns + ".Player")) {
      const long now = game.frame();
      const long ahead = stepsBy(now + kDelay) - stepsBy(now);
      bool lost = false;
      const View expected = anticipate(seen, v, hands, now, ahead, lost);
      if (!lost) {
        const auto [move, outcome] = chooseLikeAPerson(expected, v);
        if (trace)
          std::printf("  expects (%.3f, %.3f) %s: move %d/%d@%d%s/%d@%d%s -> %s %.0f margin %.2f in %d\n", expected.x,
                      expected.y, expected.grounded ? "ground" : "air", move.dir[0], move.dir[1], move.at[0],
                      move.press1 ? "J" : "", move.dir[2], move.at[1], move.press2 ? "J" : "", outcome.ok ? "lands" : "FAILS",
                      outcome.progress, outcome.margin, outcome.steps);
        // Set going now: the move's direction, its jump if it is due before the next look, and
        // when the cat stands where it stood (against a wall, say) its jump whenever it is due:
        // a plan that waits for nothing would otherwise wait for ever.
        const bool still = expected.grounded && std::abs(expected.x - lastExpected.x) < 0.01 &&
                           std::abs(expected.y - lastExpected.y) < 0.01;
        lastExpected = expected;
        const long due = outcome.ok ? firstPress(move) : -1;
        hands.hold(Model::directionNow(move), now + kDelay + error(rng));
        if (due >= 0 && (due * 6 < kLook * 5 || still) && !hands.pressPendingAfter(now + kDelay))
          hands.press(now + kDelay + (6 * due + 3) / 5 + error(rng));
      }
    }
    if (trace)
      std::printf("seed %d frame %ld: at (%.3f, %.3f) v (%.2f, %.2f) %s%s held %d\n", seed, game.frame(), seen.x, seen.y,
                  seen.vx, seen.vy, seen.grounded ? "ground" : "air", seen.airJump ? "+air" : "", hands.directionAt(game.frame()));
    const std::string text = game.stepText(kLook);
    d = parseFor(text, v);
    before = seen;
    const long then = lookedAt;
    seen = look(d, v, true);
    lookedAt = game.frame();
    if (trace && before.alive && !seen.alive) {
      const View all = look(d, v);
      for (int y = static_cast<int>(before.y) + 6; y >= static_cast<int>(before.y) - 6; --y) {
        std::printf("   %4d ", y);
        for (int x = static_cast<int>(before.x) - 12; x <= static_cast<int>(before.x) + 14; ++x)
          std::printf("%c", x == std::lround(before.x) && y == std::lround(before.y) ? '@' : ".#t"[all.tiles.at(x, y)]);
        std::printf("\n");
      }
    }
    // Held one way on flat ground from the last look to this one, nothing pressed: the cat must
    // have run as far as its speed takes it, unless something stood in its way.
    const int dir = hands.directionAt(then);
    if (seen.alive && before.alive && dir != 0 && !hands.changedIn(then - 1, lookedAt) &&
        !hands.pressedIn(then - 2, lookedAt) && std::abs(seen.y - before.y) < 1e-3 && std::abs(seen.vy) < 1e-3 &&
        std::abs(before.vy) < 1e-3) {
      const long steps = stepsBy(lookedAt) - stepsBy(then);
      const Model model(before, v);
      State s;
      const std::vector<StepInput> held(static_cast<std::size_t>(steps), StepInput{dir, false});
      const bool predicted = model.predict(held, static_cast<int>(steps), s);
      // Only where the model sees nothing in the way: it keeps a wall's face a little further off.
      const bool open = std::abs(s.x - before.x - dir * kRun * kStep * static_cast<double>(steps)) < 1e-6;
      if (predicted && open && std::abs(s.y - before.y) < 1e-3 && std::abs(seen.x - s.x) > 0.05) {
        if (++out.stands <= 5) out.standsAt += " frame " + std::to_string(lookedAt) + " x " + std::to_string(seen.x);
      }
    }
  }
  out.score = seen.score;
  out.frames = game.frame() - start;
  if (seen.gameOver) {
    game.stepText(90);  // the card has come in
    shoot("card");
    game.stepText(1);
  }
  game.finish();
  fs::remove_all(data);
  return out;
}

/// Ten seeds, a few at a time, each in a game of its own.
std::vector<PersonRun> playSeeds(const Variant& v, int scoreCap) {
  std::vector<PersonRun> runs(kSeeds);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = t; i < kSeeds; i += kThreads) {
        const fs::path data = fs::temp_directory_path() / ("mimicat-person-" + std::to_string(::getpid()) + "-" +
                                                           std::to_string(v.axis) + "-" + std::to_string(i));
        runs[static_cast<std::size_t>(i)] = playLikeAPerson(v, i + 1, scoreCap, data);
      }
    });
  for (auto& t : threads) t.join();
  return runs;
}

int median(std::vector<PersonRun> runs) {
  std::sort(runs.begin(), runs.end(), [](const PersonRun& a, const PersonRun& b) { return a.score < b.score; });
  return (runs[kSeeds / 2 - 1].score + runs[kSeeds / 2].score) / 2;
}

/// Runs stop at twice the aim, or at JUMPER_PERSON_CAP points when it is set (to measure further).
int cap(int aim) { return std::getenv("JUMPER_PERSON_CAP") ? std::atoi(std::getenv("JUMPER_PERSON_CAP")) : 2 * aim; }

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

/// Ten runs of `v` reach a median of `aim`, and the cat never stalls on flat ground in any.
void expectAim(const Variant& v, const char* name, int aim) {
  const auto runs = playSeeds(v, cap(aim));
  for (const PersonRun& r : runs)
    std::printf("%s, seed %d: score %d in %ld frames%s\n", name, r.seed, r.score, r.frames,
                r.stands ? (", stood still at" + r.standsAt).c_str() : "");
  std::printf("%s: median %d\n", name, median(runs));
  EXPECT_GE(median(runs), aim);
  for (const PersonRun& r : runs) EXPECT_EQ(r.stands, 0) << "seed " << r.seed << ":" << r.standsAt;
}

TEST(JumperPlayerModel, APersonReachesAMedianOf300InDuskDashAndTheCatNeverStallsOnFlatGround) {
  if (kSanitized) GTEST_SKIP() << "whole runs are for the optimised build";
  expectAim(kRunning, "Dusk Dash", 300);
}

TEST(JumperPlayerModel, APersonReachesAMedianOf60InDuskClimbAndTheCatNeverStallsOnFlatGround) {
  if (kSanitized) GTEST_SKIP() << "whole runs are for the optimised build";
  expectAim(kClimbing, "Dusk Climb", 60);
}

}  // namespace
