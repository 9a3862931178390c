// What of the level nobody can see and nothing can reach is taken out of play: a chunk behind the
// camera that neither the darkness nor the cat can touch is parked (Engine::Park) once all in it
// is at rest, and comes back before either comes near, so the darkness still bursts every
// platform it reaches and a long run costs what its start costs. One design for both variants.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "jumper/Variant.h"
#include "platform/core/Component.h"

namespace jumper {

template <class Rules>
class ChunkParkingOf : public eng::Component {
 public:
  static constexpr float kMargin = 4;  // units kept in play beyond what sees or touches

  std::vector<eng::Weak<eng::GameObject>> levels;  // objects whose children are the chunks
  eng::Weak<eng::GameObject> darkness;
  eng::Weak<eng::GameObject> player;

  static void describe(eng::Describe<ChunkParkingOf>& d);
  void LateUpdate() override;
  int parkedCount() const;

 private:
  struct Span {
    float lo, hi;  // along the direction of play
  };
  struct Chunk {
    eng::Weak<eng::GameObject> container;
    Span span;
    bool parked = false;
  };
  void findChunks();
  static bool atRest(const eng::GameObject& o);
  /// Where the enabled 2D colliders of `o` reach in the world.
  static std::optional<Span> reachOf(const eng::GameObject& o);
  /// What the main camera shows; nothing for a perspective camera (then all stays in play).
  static std::optional<Span> viewOf();

  std::vector<Chunk> _chunks;
  std::vector<std::size_t> _seen;  // children of each level object already taken
  std::size_t _settled = 0;        // the chunks before it are parked for good: out of reach behind
  float _lastDark = 0, _lastView = 0;
  bool _moved = false;  // the last positions are known
};

/// Registers both variants' parking by their namespaced names.
void registerParkingComponents();

}  // namespace jumper

namespace Hoplark::Horizontal {
using ChunkParking = jumper::ChunkParkingOf<jumper::RunningRules>;
}  // namespace Hoplark::Horizontal

namespace Hoplark::Verical {
using ChunkParking = jumper::ChunkParkingOf<jumper::ClimbingRules>;
}  // namespace Hoplark::Verical
