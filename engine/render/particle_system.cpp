/*
 * Simulates particle effects on the CPU and turns the live particles into camera-facing quads.
 * Play, Stop, Pause and Simulate move a system, or its whole tree, between stopped, playing and
 * paused; Advance picks the clock and runs Step. A step emits, then ages and moves the particles,
 * refits the bounds, and ends the effect once emission is over and nothing is alive. The cycle
 * time, the fractional emission carry and the emitting flag persist between steps until Restart
 * resets them. Particles are stored in local or world space according to the main module, and
 * emission, motion, bounds and drawing must all agree on which.
 */
#include "engine/render/particle_system.h"

#include "engine/core/scene_object.h"
#include "engine/render/render_system.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Simulate() advances in steps no longer than this, so fast-forwarding matches playing.
constexpr float kSimulateStep = 1.0f / 60.0f;

float MaxScale(const Mat4& m) {
  // The longest basis column stands in for uneven scale, because a sprite has one size: scale (1,
  // 3, 2) gives 3.
  return std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
}
}  // namespace

void FloatRange::Reflect(FieldVisitor& v) {
  v.Field("min", min);
  v.Field("max", max);
}

void ParticleBurst::Reflect(FieldVisitor& v) {
  v.Field("time", time);
  v.Field("count", count);
  v.Field("cycles", cycles);
  v.Field("interval", interval);
}

void ParticleSystem::MainModule::Reflect(FieldVisitor& v) {
  v.Field("duration", duration);
  v.Field("looping", looping);
  v.Field("startDelay", startDelay);
  v.Field("startLifetime", startLifetime);
  v.Field("startSpeed", startSpeed);
  v.Field("startSize", startSize);
  v.Field("startRotationSpeed", startRotationSpeed);
  v.Field("startColor", startColor);
  v.Field("startColorAlt", startColorAlt);
  v.Field("randomColor", randomColor);
  v.Field("gravityModifier", gravityModifier);
  v.Field("simulationSpace", simulationSpace);
  v.Field("maxParticles", maxParticles);
  v.Field("playOnAwake", playOnAwake);
  v.Field("useUnscaledTime", useUnscaledTime);
}

void ParticleSystem::EmissionModule::Reflect(FieldVisitor& v) {
  v.Field("enabled", enabled);
  v.Field("rateOverTime", rateOverTime);
  v.Field("bursts", bursts);
}

void ParticleSystem::ShapeModule::Reflect(FieldVisitor& v) {
  v.Field("shape", shape);
  v.Field("radius", radius);
  v.Field("angle", angle);
}

ParticleSystem::ParticleSystem() { shadowCasting = ShadowCasting::Off; }

void ParticleSystem::Reflect(FieldVisitor& v) {
  Renderer::Reflect(v);
  v.Field("main", main);
  v.Field("emission", emission);
  v.Field("shape", shape);
  v.Field("sizeOverLifetime", sizeOverLifetime);
  v.Field("speedOverLifetime", speedOverLifetime);
  v.Field("colorOverLifetime", colorOverLifetime);
  // The seed passes through a signed local that is written back after the visit, so the same code
  // serves reading and writing. Large seeds survive: 4294967295 travels as -1 and returns
  // unchanged.
  int seed = int(randomSeed);
  v.Field("randomSeed", seed);
  randomSeed = uint32_t(seed);
}

void ParticleSystem::OnEnable() {
  Renderer::OnEnable();
  if (main.playOnAwake) {
    particles_.clear();
    // Play ignores a system that is already playing and merely resumes a paused one, so the state
    // is set to stopped first to force a restart.
    state_ = State::Stopped;
    Play(false);  // children play through their own activation
  }
}

void ParticleSystem::OnDisable() {
  // An inactive effect holds nothing; no stop notification (it did not finish).
  particles_.clear();
  state_ = State::Stopped;
  emitting_ = false;
  Renderer::OnDisable();
}

template <class F>
void ParticleSystem::ForEachInTree(bool withChildren, F&& f) {
  if (!withChildren) {
    f(*this);
    return;
  }
  for (ParticleSystem* ps : sceneObject().GetComponentsInChildren<ParticleSystem>(true)) f(*ps);
}

void ParticleSystem::Restart() {
  // A zero seed is replaced by one derived from the object's slot, so that different slots start
  // from different seeds. Adding the play count varies the seed between restarts, even when
  // randomSeed is fixed.
  const uint64_t base = randomSeed ? randomSeed : 0x5eed0000ull + sceneObject().slot() * 7919ull;
  random_.Seed(base * 2654435761ull + playCount_++);
  time_ = 0;
  rateCarry_ = 0;
  // The enabled flag is sampled here; Step looks at emitting_ alone. Particles are not cleared by
  // a restart, so callers that need an empty system clear them first.
  emitting_ = emission.enabled;
}

void ParticleSystem::Play(bool withChildren) {
  ForEachInTree(withChildren, [](ParticleSystem& ps) {
    if (ps.state_ == State::Playing) return;
    // A paused system skips the restart and carries on with its clock, particles and random
    // sequence.
    if (ps.state_ == State::Stopped) ps.Restart();
    ps.state_ = State::Playing;
  });
}

void ParticleSystem::Stop(bool withChildren, StopBehavior behavior) {
  ForEachInTree(withChildren, [behavior](ParticleSystem& ps) {
    if (ps.state_ == State::Stopped) return;
    // Without the clear option, living particles play out their remaining life: the state stays as
    // it is, and Step declares the stop when the last one dies. With none alive, the stop is
    // immediate.
    ps.emitting_ = false;
    if (behavior == StopBehavior::StopEmittingAndClear || ps.particles_.empty()) {
      ps.particles_.clear();
      ps.BecomeStopped();
    }
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForEachInTree(withChildren, [](ParticleSystem& ps) {
    if (ps.state_ == State::Playing) ps.state_ = State::Paused;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForEachInTree(withChildren, [](ParticleSystem& ps) {
    ps.particles_.clear();
    ps.UpdateBounds();
  });
}

void ParticleSystem::Simulate(float seconds, bool withChildren, bool restart) {
  ForEachInTree(withChildren, [seconds, restart](ParticleSystem& ps) {
    if (restart || ps.state_ == State::Stopped) {
      ps.particles_.clear();
      ps.Restart();
    }
    ps.state_ = State::Playing;
    // Simulating 0.04 s takes two steps of 1/60 and a last one of about 0.0067. The state is
    // checked each time because a step can finish the effect.
    for (float left = std::max(0.0f, seconds); left > 0 && ps.state_ == State::Playing; left -= kSimulateStep)
      ps.Step(std::min(left, kSimulateStep));
    // An effect that ran out stays stopped; one still alive is left paused, so Play continues from
    // this point.
    if (ps.state_ == State::Playing) ps.state_ = State::Paused;
  });
}

void ParticleSystem::BecomeStopped() {
  state_ = State::Stopped;
  emitting_ = false;
  UpdateBounds();
  // The callback runs last, when the state is already settled, so calling Play from it starts a
  // new run.
  if (onStopped) onStopped(*this);
}

void ParticleSystem::Advance(float deltaTime, float unscaledDeltaTime) {
  // Refreshed before the state check, so a stopped or paused system also has current gravity for a
  // later Simulate.
  if (RenderSystem* rs = system()) gravity_ = rs->particleGravity;
  if (state_ != State::Playing) return;
  Step(main.useUnscaledTime ? unscaledDeltaTime : deltaTime);
}

void ParticleSystem::Step(float dt) {
  if (state_ != State::Playing || dt < 0) return;
  const Mat4& world = transform().localToWorldMatrix();
  const float worldScale = MaxScale(world);

  // Emission over [time_, time_ + dt), split at cycle ends when looping.
  if (emitting_) {
    float from = time_, left = dt;
    // The cycle end includes the delay, and the minimum duration keeps a looping system's spans
    // from being empty forever. With delay 1, duration 2 and looping, a 0.2 s step from 2.9 emits
    // over 2.9..3, wraps to 1, emits over 1..1.1 and leaves time_ at 1.1.
    const float cycle = main.startDelay + std::max(main.duration, 1e-3f);
    while (left > 0 && emitting_) {
      // Subtract the span itself (not to - from) so float rounding cannot leave a sliver of
      // time that never gets consumed.
      const float span = std::max(0.0f, std::min(left, cycle - from));
      const float to = span == left ? from + left : cycle;
      EmitDuring(from, to, world, worldScale);
      left -= span;
      from = to;
      if (from >= cycle) {
        if (main.looping) {
          from = main.startDelay;  // the delay applies once, before the first cycle
        } else {
          emitting_ = false;
        }
      }
    }
    // When a one-shot cycle ends inside the step, the unused remainder is still added so the clock
    // keeps counting.
    time_ = from + (emitting_ ? 0 : left);
  } else {
    time_ += dt;
  }

  // Motion. Gravity is a world vector; local particles get it in local terms.
  Vec3 g = gravity_ * main.gravityModifier;
  // The world matrix is applied again when local particles are drawn, so it is undone here: under
  // a scale of 2, a pull of 10 becomes 5 in local units.
  if (main.simulationSpace == SimulationSpace::Local) g = glm::inverse(Mat3(world)) * g;
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The last particle fills the gap, so removal is cheap but order is not kept. The index
      // stays put because the particle moved in has not been updated yet. Survivors have an age
      // below their lifetime, which keeps the curve position under 1.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    p.velocity += g * dt;
    const float speedScale = speedOverLifetime.length() ? speedOverLifetime.Evaluate(p.age / p.lifetime) : 1.0f;
    // The curve scales only this displacement; the stored velocity keeps building up from gravity
    // alone.
    p.position += p.velocity * speedScale * dt;
    p.rotation += p.rotationSpeed * dt;
    ++i;
  }
  UpdateBounds();
  if (!emitting_ && particles_.empty()) BecomeStopped();
}

void ParticleSystem::EmitDuring(float from, float to, const Mat4& world, float worldScale) {
  const float start = main.startDelay;
  if (to <= start) return;
  // With a delay of 1, a step over 0.9..1.1 becomes 0..0.1, so the part spent waiting emits
  // nothing.
  const float a = std::max(from, start) - start, b = to - start;  // cycle-local, after the delay
  int count = 0;
  // Fractions carry over so low rates still emit at short steps: 24 per second at 1/60 s adds 0.4
  // a step, so the third step reaches 1.2, emits one and keeps 0.2.
  rateCarry_ += emission.rateOverTime * (b - a);
  if (rateCarry_ >= 1) {
    count += int(rateCarry_);
    rateCarry_ -= float(int(rateCarry_));
  }
  for (const ParticleBurst& burst : emission.bursts) {
    for (int c = 0; c < std::max(1, burst.cycles); ++c) {
      // A burst at 0.5 with 3 cycles and interval 0.2 fires at 0.5, 0.7 and 0.9. Repeats timed
      // past the duration do not fire.
      const float t = burst.time + float(c) * burst.interval;
      // Half-open [a, b) so a burst at 0 fires on the first step; the first interval also
      // includes a itself when it is the cycle start.
      if (t >= a && t < b) count += burst.count;
    }
  }
  if (count > 0) Emit(count, world, worldScale);
}

void ParticleSystem::Emit(int count, const Mat4& world, float worldScale) {
  // Particles beyond the limit are dropped, not postponed: with 95 alive and a limit of 100, a
  // burst of 20 adds 5. The inner maximum covers a limit lowered below the number alive.
  count = std::min(count, std::max(0, main.maxParticles - int(particles_.size())));
  const float coneRad = glm::radians(std::clamp(shape.angle, 0.0f, 90.0f));
  for (int i = 0; i < count; ++i) {
    Vec3 pos(0), dir(0, 0, 1);
    switch (shape.shape) {
      case EmitShape::Point: break;
      case EmitShape::Sphere:
        dir = random_.OnUnitSphere();
        pos = dir * (shape.radius * random_.Value());
        break;
      case EmitShape::Hemisphere:
        dir = random_.OnUnitSphere();
        // Folds the lower half of the sphere onto the +Z side, the emitter's forward direction.
        dir.z = std::abs(dir.z);
        pos = dir * (shape.radius * random_.Value());
        break;
      case EmitShape::Cone: {
        const Vec2 disc = random_.InsideUnitCircle();
        pos = Vec3(disc * shape.radius, 0);
        // Spread grows towards the rim, as if the cone's sides were straight.
        const float tilt = coneRad * glm::length(disc);
        const float phi = std::atan2(disc.y, disc.x);
        dir = {std::sin(tilt) * std::cos(phi), std::sin(tilt) * std::sin(phi), std::cos(tilt)};
        if (glm::length(disc) < 1e-4f && coneRad > 0) {  // centre: any direction within the cone
          const float t = coneRad * random_.Value(), ph = random_.Range(0.0f, 6.2831853f);
          dir = {std::sin(t) * std::cos(ph), std::sin(t) * std::sin(ph), std::cos(t)};
        }
        break;
      }
    }
    Particle p;
    // The order of these draws decides what a given seed produces; inserting or moving one changes
    // every particle after it.
    const float speed = main.startSpeed.Lerp(random_.Value());
    // The minimum lifetime keeps the later divisions of age by lifetime away from zero.
    p.lifetime = std::max(1e-3f, main.startLifetime.Lerp(random_.Value()));
    p.size = main.startSize.Lerp(random_.Value());
    p.rotationSpeed = main.startRotationSpeed.Lerp(random_.Value());
    p.rotation = main.startRotationSpeed.max != 0 ? random_.Range(0.0f, 360.0f) : 0.0f;
    p.color = main.randomColor ? math::Lerp(main.startColor, main.startColorAlt, random_.Value()) : main.startColor;
    if (main.simulationSpace == SimulationSpace::World) {
      // World particles take the matrix once, at birth, so they stay behind when the emitter
      // moves. Their size is scaled here too, which is why bounds and drawing use a scale of 1 for
      // them.
      p.position = Vec3(world * Vec4(pos, 1));
      p.velocity = Mat3(world) * (dir * speed);
      p.size *= worldScale;
    } else {
      p.position = pos;
      p.velocity = dir * speed;
    }
    particles_.push_back(p);
  }
}

void ParticleSystem::UpdateBounds() {
  const Mat4& world = transform().localToWorldMatrix();
  const bool local = main.simulationSpace == SimulationSpace::Local;
  if (particles_.empty()) {
    // With nothing alive the box shrinks to a point at the object, so no stale extent remains.
    bounds_ = {Vec3(world[3]), Vec3(0)};
    return;
  }
  const float scale = local ? MaxScale(world) : 1.0f;
  Vec3 lo(1e30f), hi(-1e30f);
  float maxSize = 0;
  for (const Particle& p : particles_) {
    const Vec3 w = local ? Vec3(world * Vec4(p.position, 1)) : p.position;
    lo = glm::min(lo, w);
    hi = glm::max(hi, w);
    maxSize = std::max(maxSize, p.size * scale);
  }
  const float sizeCurveMax = [&] {
    float m = 1;
    // The highest key, or at least 1, scales the padding, so sprites that grow over their life are
    // allowed for from the start.
    for (const Keyframe& k : sizeOverLifetime.keys()) m = std::max(m, k.value);
    return m;
  }();
  bounds_ = Bounds::FromMinMax(lo, hi);
  // A square turned 45 degrees reaches 0.707 of its side from the centre, so 0.75 leaves a small
  // margin: size 2 reaches 1.414 and is padded by 1.5.
  bounds_.extents += Vec3(maxSize * sizeCurveMax * 0.75f);  // half a sprite, rotated
}

void ParticleSystem::BuildGeometry(DynamicGeometry& out, const ViewInfo& view) const {
  const Mat4& world = transform().localToWorldMatrix();
  const bool local = main.simulationSpace == SimulationSpace::Local;
  const float scale = local ? MaxScale(world) : 1.0f;
  const bool sizeCurve = sizeOverLifetime.length() > 0;
  for (const Particle& p : particles_) {
    const float life = p.age / p.lifetime;
    const Vec3 centre = local ? Vec3(world * Vec4(p.position, 1)) : p.position;
    const float half = 0.5f * p.size * scale * (sizeCurve ? sizeOverLifetime.Evaluate(life) : 1.0f);
    if (half <= 0) continue;
    const uint32_t c = PackColor(p.color * colorOverLifetime.Evaluate(life));
    // The half size is already folded into cs and sn, so ax and ay are half edges: at 0 degrees
    // they lie along the view's right and up, at 90 along up and left.
    const float r = glm::radians(p.rotation), cs = std::cos(r) * half, sn = std::sin(r) * half;
    const Vec3 ax = view.right * cs + view.up * sn;
    const Vec3 ay = -view.right * sn + view.up * cs;
    const Vec3 n = -view.forward;
    // At zero rotation the corners run bottom left, top left, top right, bottom right, which is
    // clockwise as the viewer sees them.
    out.Quad({centre - ax - ay, n, {0, 0}, c}, {centre - ax + ay, n, {0, 1}, c}, {centre + ax + ay, n, {1, 1}, c},
             {centre + ax - ay, n, {1, 0}, c});
  }
}

}  // namespace engine
