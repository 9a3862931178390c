// Where a hop of the bounce game's ball comes down, worked out as its physics steps it: what a
// steady player (a test's, or a bot's) judges before it taps.
#pragma once

namespace bouncetest {

// The ball and the hop as the scene and the game fix them.
inline constexpr double kDt = 0.02, kGravity = -9.81 * 3, kMass = 0.64, kRadius = 0.188;
inline constexpr double kForceX = 95, kForceY = 440;
inline constexpr double kBlockTop = 0.5;  // a block's collider top above its position

/// The x at which a ball at (x, y), sinking at `vy` with its block, lands on a block whose top is
/// at `top` if it hops now: it goes on sinking for the frame or so before the hop takes hold,
/// then the hop acts for one step, then gravity alone.
inline double landingX(double x, double y, double vy, double top) {
  for (int i = 0; i < 2; ++i) {
    vy += kGravity * kDt;
    y += vy * kDt;
  }
  const double vx = kDt * kForceX / kMass;
  vy = kDt * (kForceY / kMass + kGravity);
  x += vx * kDt;
  y += vy * kDt;
  for (int i = 0; i < 400; ++i) {
    vy += kGravity * kDt;
    x += vx * kDt;
    y += vy * kDt;
    if (vy < 0 && y - kRadius <= top) return x;
  }
  return x;
}

/// How far a block landed on a moment ago has sunk `frames` frames (of 1/60 s) later, with the
/// ball on it: what a player who knows the game expects from the block's fall. `drag` is the
/// block's linear drag, `blockMass` its mass.
inline double sunkAfter(int frames, double drag, double blockMass = 5) {
  // Both fall together; only the block is damped, and the ball's weight pushes it down.
  const double share = (blockMass + kMass) / blockMass;
  double v = 0, y = 0;
  for (int i = 0, steps = static_cast<int>(frames / 60.0 / kDt); i < steps; ++i) {
    v += kGravity * kDt * share;
    v /= 1 + kDt * drag * share;
    y += v * kDt;
  }
  return -y;
}

/// Where a hop from a ball resting at `x` on a block whose top stands `rise` below the next
/// block's top comes down: the hop from rest, then gravity alone.
inline double reachFromRest(double x, double rise) {
  const double vx = kDt * kForceX / kMass;
  double vy = kDt * (kForceY / kMass + kGravity);
  double y = vy * kDt;
  x += vx * kDt;
  for (int i = 0; i < 400; ++i) {
    vy += kGravity * kDt;
    x += vx * kDt;
    y += vy * kDt;
    if (vy < 0 && y <= rise) return x;
  }
  return x;
}

/// Waiting lets the ball sink with its block, which only shortens the hop: a hop that would
/// fall short goes now, one that would overshoot waits until it fits.
inline bool timeToHop(double miss) { return miss <= 0.12; }

}  // namespace bouncetest
