// Particle emission and simulation, on the engine's seeded random source.
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"

namespace eng {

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

void ParticleSystem::Awake() {
  if (playOnAwake) Play();
}

void ParticleSystem::Play() {
  emitting_ = true;
  playTime_ = 0;
  Emit(burstCount);
}
void ParticleSystem::Stop() {
  emitting_ = false;
  carry_ = 0;
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) spawn();
}

void ParticleSystem::spawn() {
  if (static_cast<int>(particles_.size()) >= std::max(0, maxParticles)) return;
  Engine& e = engine();
  const float angle = e.randomRange(0.f, 6.2831853f);
  const float radius = shapeRadius * std::sqrt(e.randomRange(0.f, 1.f));
  const Vec3 offset{std::cos(angle) * radius, std::sin(angle) * radius, 0};
  const float dirAngle = e.randomRange(0.f, 6.2831853f);
  Particle p;
  p.position = localSpace ? offset : transform().position() + offset;
  p.velocity = Vec3(std::cos(dirAngle), std::sin(dirAngle), 0) * startSpeed;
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
      acc -= (p.position - home) * attract;
    }
    p.velocity += acc * dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (emitting_) {
    playTime_ += dt;
    if (!looping && playTime_ >= duration) emitting_ = false;
  }
  if (emitting_ && emissionRate > 0) {
    carry_ += emissionRate * dt;
    while (carry_ >= 1) {
      carry_ -= 1;
      spawn();
    }
  }
}

Vec3 ParticleSystem::worldPosition(const Particle& p) const {
  return localSpace ? transform().transformPoint(p.position) : p.position;
}

Color ParticleSystem::colorOf(const Particle& p) const {
  const float t = std::clamp(p.age / p.lifetime, 0.f, 1.f);
  auto mix = [t](float a, float b) { return a + (b - a) * t; };
  return {mix(startColor.r, endColor.r), mix(startColor.g, endColor.g), mix(startColor.b, endColor.b),
          mix(startColor.a, endColor.a)};
}

}  // namespace eng
