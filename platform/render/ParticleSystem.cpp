// Particle emission and simulation, on the engine's seeded random source.
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/AssetPath.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace eng {

// Emits particles and moves them frame by frame. Play, Emit and the rate in Update all add through
// spawn(), which holds the cap. Update first ages, moves and removes what is alive, then adds what
// the rate owes. Stopping ends the rate only; live particles run out their lifetime. Randomness
// comes from the engine's source, so the number and order of draws affect a seeded run. Positions
// are kept in local or world space as localSpace says, and worldPosition resolves them.
void ParticleSystem::describe(Describe<ParticleSystem>& d) {
  d.field("emissionRate", &ParticleSystem::emissionRate)
      .field("startLifetime", &ParticleSystem::startLifetime)
      .field("startSpeed", &ParticleSystem::startSpeed)
      .field("startSize", &ParticleSystem::startSize)
      .field("startColor", &ParticleSystem::startColor)
      .field("endColor", &ParticleSystem::endColor)
      .field("sprite", &ParticleSystem::sprite)
      .field("maxParticles", &ParticleSystem::maxParticles)
      .field("shapeRadius", &ParticleSystem::shapeRadius)
      .field("gravity", &ParticleSystem::gravity)
      .field("wander", &ParticleSystem::wander)
      .field("attract", &ParticleSystem::attract)
      .field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("looping", &ParticleSystem::looping)
      .field("duration", &ParticleSystem::duration)
      .field("burstCount", &ParticleSystem::burstCount)
      .field("localSpace", &ParticleSystem::localSpace)
      .field("sortingOrder", &ParticleSystem::sortingOrder)
      .state("isEmitting", [](const ParticleSystem& p) { return p.isEmitting(); })
      .state("particleCount", [](const ParticleSystem& p) { return p.particleCount(); })
      .op("Play", &ParticleSystem::Play)
      .op("Stop", &ParticleSystem::Stop)
      .op("Emit", &ParticleSystem::Emit);
}

void ParticleSystem::validate(const ReadContext& ctx) const {
  const std::string cap = std::to_string(kMaxParticles);
  if (maxParticles > kMaxParticles)
    ctx.fail("field 'maxParticles': at most " + cap + ", got " + std::to_string(maxParticles));
  if (burstCount > kMaxParticles) ctx.fail("field 'burstCount': at most " + cap + ", got " + std::to_string(burstCount));
  if (emissionRate > kMaxEmissionRate)
    ctx.fail("field 'emissionRate': at most " + jsonExcerpt(Json(kMaxEmissionRate)) + " a second, got " +
             jsonExcerpt(Json(emissionRate)));
  checkAssetField(ctx, "sprite", "sprites", sprite);
}

void ParticleSystem::Awake() {
  if (playOnAwake) Play();
}

void ParticleSystem::Play() {
  emitting_ = true;
  // Calling Play on a running system starts its duration over and emits the burst again.
  playTime_ = 0;
  Emit(burstCount);
}
void ParticleSystem::Stop() {
  emitting_ = false;
  // Drops the part of a particle still owed, so the next Play does not begin with it.
  carry_ = 0;
}

void ParticleSystem::Emit(int count) {
  // A count above the room is cut: with a capacity of 100 and 90 alive, Emit(25) adds 10. Only a
  // count above kMaxParticles is reported.
  const int room = std::max(0, capacity() - particleCount());
  if (count > kMaxParticles)
    log().error("ParticleSystem on '" + pathOf(&gameObject()) + "': Emit(" + std::to_string(count) +
                ") is more than " + std::to_string(kMaxParticles) + " particles; emitting the " +
                std::to_string(room) + " there is room for");
  // A negative count runs no rounds.
  for (int i = std::min(count, room); i > 0; --i) spawn();
}

void ParticleSystem::spawn() {
  // The rate in Update does not check for room, so the cap must hold here. Leaving before the
  // draws means a full system uses up no random numbers.
  if (particleCount() >= capacity()) return;
  Engine& e = engine();
  const float angle = e.randomRange(0.f, 6.2831853f);
  // The square root spreads particles evenly over the disc: a draw of 0.25 gives half the radius,
  // which encloses a quarter of the area. Without it they would crowd the middle.
  const float radius = shapeRadius * std::sqrt(e.randomRange(0.f, 1.f));
  const Vec3 offset{std::cos(angle) * radius, std::sin(angle) * radius, 0};
  // Drawn apart from the position's angle, so a particle may fly in any direction across the disc,
  // not just outward.
  const float dirAngle = e.randomRange(0.f, 6.2831853f);
  Particle p;
  p.position = localSpace ? offset : transform().position() + offset;
  p.velocity = Vec3(std::cos(dirAngle), std::sin(dirAngle), 0) * startSpeed;
  // Must stay above zero, as colorOf divides by it.
  p.lifetime = std::max(0.01f, startLifetime);
  p.size = startSize;
  particles_.push_back(p);
}

void ParticleSystem::Update() {
  const float dt = deltaTime();
  Engine& e = engine();
  for (auto& p : particles_) {
    p.age += dt;
    Vec3 acc = gravity;
    if (wander > 0) acc += Vec3(e.randomRange(-1.f, 1.f), e.randomRange(-1.f, 1.f), 0) * wander;
    if (attract > 0) {
      const Vec3 home = localSpace ? Vec3(0) : transform().position();
      // The pull grows with the distance from home, like a spring's.
      acc -= (p.position - home) * attract;
    }
    // Velocity changes first and the position then moves by the new one; swapping the two lines
    // would change the paths.
    p.velocity += acc * dt;
    p.position += p.velocity * dt;
  }
  // Done before emission, so expired particles free their places in the same frame.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (emitting_) {
    playTime_ += dt;
    // Checked before the rate, so the frame that reaches the duration adds nothing by it.
    if (!looping && playTime_ >= duration) emitting_ = false;
  }
  if (emitting_ && emissionRate > 0) {
    // A rate far past what fits would only loop here; more than a full system is never owed.
    carry_ = std::min(carry_ + emissionRate * dt, static_cast<float>(kMaxParticles));
    // The fraction waits for the next frame: at 24 a second and frames of 1/16 s, the first owes
    // 1.5, spawns one and keeps 0.5, and the second owes 2 and spawns two. What a full system
    // cannot take is dropped, since carry_ falls even when spawn() adds nothing.
    while (carry_ >= 1) {
      carry_ -= 1;
      spawn();
    }
  }
}

Vec3 ParticleSystem::worldPosition(const Particle& p) const {
  return localSpace ? transform().transformPoint(p.position) : p.position;
}

// Lets a caller fetch the matrix once for many particles. It should be this transform's own, and
// it goes unused when positions are already in world space.
Vec3 ParticleSystem::worldPosition(const Particle& p, const glm::mat4& toWorld) const {
  return localSpace ? Vec3(toWorld * glm::vec4(p.position, 1)) : p.position;
}

Color ParticleSystem::colorOf(const Particle& p) const {
  // A particle a quarter through its lifetime has t 0.25, so red going from 1 to 0 reads 0.75.
  const float t = std::clamp(p.age / p.lifetime, 0.f, 1.f);
  auto mix = [t](float a, float b) { return a + (b - a) * t; };
  return {mix(startColor.r, endColor.r), mix(startColor.g, endColor.g), mix(startColor.b, endColor.b),
          mix(startColor.a, endColor.a)};
}

}  // namespace eng
