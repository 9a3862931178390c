// Particle systems: emission at a rate in particles per second, bursts, a simple simulation.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/core/Component.h"

namespace eng {

class ParticleSystem : public Component {
 public:
  // Caps fit for a phone: past these a system costs whole frames and looks no different.
  static constexpr int kMaxParticles = 10000;         // live at once, and in one burst or Emit
  static constexpr float kMaxEmissionRate = 10000.f;  // per second

  // Scene-set.
  float emissionRate = 10;  // particles per second while emitting
  float startLifetime = 2;
  float startSpeed = 1;
  float startSize = 0.2f;
  Color startColor;
  Color endColor{1, 1, 1, 0};
  std::string sprite;  // empty: flat squares
  int maxParticles = 200;
  float shapeRadius = 0.5f;  // particles are born in a disc of this radius
  Vec3 gravity{0, 0, 0};     // world units per second squared
  float wander = 0;          // random acceleration, for swarming
  float attract = 0;         // pull back towards the emitter, per second squared per unit
  bool playOnAwake = true;
  bool looping = true;  // else emission stops `duration` seconds after Play
  float duration = 5;
  int burstCount = 0;  // emitted at once on every Play
  bool localSpace = true;  // particles follow the emitter
  int sortingOrder = 10;

  struct Particle {
    Vec3 position;  // local or world, as localSpace says
    Vec3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 0.2f;
  };

  static void describe(Describe<ParticleSystem>& d);
  void validate(const ReadContext& ctx) const override;

  void Awake() override;
  void Update() override;

  /// Starts emitting at emissionRate.
  void Play();
  /// Stops emitting; live particles play out.
  void Stop();
  bool isEmitting() const { return emitting_; }
  bool isPlaying() const { return emitting_ || !particles_.empty(); }
  /// Emits `count` particles at once, as many as there is room for.
  void Emit(int count);
  void Clear() { particles_.clear(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  /// Where a particle is in the world.
  Vec3 worldPosition(const Particle& p) const;
  /// The same with `toWorld`, transform().worldMatrix(), taken once for many particles.
  Vec3 worldPosition(const Particle& p, const glm::mat4& toWorld) const;
  Color colorOf(const Particle& p) const;

 private:
  void spawn();
  int capacity() const { return std::clamp(maxParticles, 0, kMaxParticles); }
  std::vector<Particle> particles_;
  float carry_ = 0;  // fraction of a particle owed by the rate
  float playTime_ = 0;
  bool emitting_ = false;
};

}  // namespace eng
