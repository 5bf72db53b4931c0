// ParticleSystem: CPU-simulated billboard particles. It emits over time and in bursts for
// `duration` seconds (or forever when looping), simulates every live particle each frame and
// draws them as camera-facing soft sprites.
//
// States: stopped, playing, paused. isPlaying() is true from Play until emission has ended and
// the last particle has died (or until Stop with clearing); then onStopped is called once.
// Simulate(t) runs the system ahead and leaves it paused; Play resumes from there.
// The transform's scale scales the effect: positions, speeds and sizes.
#pragma once

#include "engine/anim/curve.h"
#include "engine/anim/gradient.h"
#include "engine/core/random.h"
#include "engine/render/renderer.h"

#include <functional>
#include <vector>

namespace engine {

// A value drawn uniformly between min and max (equal bounds: a constant).
struct FloatRange {
  float min = 1;
  float max = 1;
  FloatRange() = default;
  FloatRange(float constant) : min(constant), max(constant) {}  // NOLINT: a constant is a range
  FloatRange(float lo, float hi) : min(lo), max(hi) {}
  float Lerp(float u) const { return min + (max - min) * u; }
  void Reflect(FieldVisitor& v);
};

enum class SimulationSpace {
  Local,  // particles move with the system's transform
  World,  // particles stay where they were emitted
};

enum class EmitShape {
  Point,       // from the origin along +Z
  Sphere,      // inside a sphere, outwards
  Hemisphere,  // inside the +Z half sphere, outwards
  Cone,        // from a disc of `radius`, spreading up to `angle` from +Z
};

enum class StopBehavior { StopEmitting, StopEmittingAndClear };

// `count` particles at `time` (seconds into each cycle), repeated `cycles` times `interval` apart.
struct ParticleBurst {
  float time = 0;
  int count = 10;
  int cycles = 1;
  float interval = 0.01f;
  void Reflect(FieldVisitor& v);
};

struct Particle {
  Vec3 position{0};  // in the simulation space
  Vec3 velocity{0};
  float age = 0;
  float lifetime = 1;
  float size = 1;
  float rotation = 0;       // degrees about the view axis
  float rotationSpeed = 0;  // degrees per second
  Color color = Color::White();
};

class ParticleSystem : public Renderer {
  TRICKSHOT_TYPE(ParticleSystem)
 public:
  struct MainModule {
    float duration = 1;            // seconds of emission per cycle
    bool looping = false;
    float startDelay = 0;          // seconds before emission begins
    FloatRange startLifetime{1};   // seconds
    FloatRange startSpeed{5};      // units per second
    FloatRange startSize{0.2f};    // units
    FloatRange startRotationSpeed{0};  // degrees per second
    Color startColor = Color::White();
    Color startColorAlt = Color::White();  // with randomColor: each particle picks between the two
    bool randomColor = false;
    float gravityModifier = 0;     // multiples of the render system's particle gravity
    SimulationSpace simulationSpace = SimulationSpace::Local;
    int maxParticles = 1000;
    bool playOnAwake = true;       // plays whenever the object becomes active
    bool useUnscaledTime = false;  // real time (screens, confetti) instead of game time
    void Reflect(FieldVisitor& v);
  } main;
  struct EmissionModule {
    bool enabled = true;
    float rateOverTime = 10;  // particles per second
    std::vector<ParticleBurst> bursts;
    void Reflect(FieldVisitor& v);
  } emission;
  struct ShapeModule {
    EmitShape shape = EmitShape::Cone;
    float radius = 0.5f;
    float angle = 25;  // degrees (cone)
    void Reflect(FieldVisitor& v);
  } shape;
  // Multipliers over each particle's life (0..1); curves without keys are 1.
  AnimationCurve sizeOverLifetime;
  AnimationCurve speedOverLifetime;
  Gradient colorOverLifetime;
  // 0: a seed derived from the object, else this seed (same seed, same particles).
  uint32_t randomSeed = 0;

  // Called once when the system goes from playing to stopped.
  std::function<void(ParticleSystem&)> onStopped;

  ParticleSystem();
  void OnEnable() override;
  void OnDisable() override;

  // Starts (or resumes when paused); does nothing while already playing.
  void Play(bool withChildren = true);
  void Stop(bool withChildren = true, StopBehavior behavior = StopBehavior::StopEmitting);
  void Pause(bool withChildren = true);
  // Kills every particle (the state stays as it is).
  void Clear(bool withChildren = true);
  // Runs `seconds` of simulation now (from the start when `restart`), then pauses.
  void Simulate(float seconds, bool withChildren = true, bool restart = true);

  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  bool isStopped() const { return state_ == State::Stopped; }
  bool isEmitting() const { return state_ != State::Stopped && emitting_; }
  int particleCount() const { return int(particles_.size()); }
  // Seconds since Play (into the current cycle when looping).
  float time() const { return time_; }
  const std::vector<Particle>& particles() const { return particles_; }

  Bounds worldBounds() const override { return bounds_; }
  bool HasGeometry() const override { return !particles_.empty() && !sharedMaterials().empty(); }
  void BuildGeometry(DynamicGeometry& out, const ViewInfo& view) const override;
  void Reflect(FieldVisitor& v) override;

 protected:
  void Advance(float deltaTime, float unscaledDeltaTime) override;

 private:
  enum class State { Stopped, Playing, Paused };
  template <class F> void ForEachInTree(bool withChildren, F&& f);
  void Restart();
  void Step(float dt);
  void Emit(int count, const Mat4& world, float worldScale);
  void EmitDuring(float from, float to, const Mat4& world, float worldScale);
  void UpdateBounds();
  void BecomeStopped();

  State state_ = State::Stopped;
  bool emitting_ = false;
  float time_ = 0;         // since the start of the current cycle, delay included
  float rateCarry_ = 0;    // fractional particles owed by rateOverTime
  uint32_t playCount_ = 0;
  RandomSource random_;
  std::vector<Particle> particles_;
  Bounds bounds_;
  Vec3 gravity_{0, -9.81f, 0};
};

}  // namespace engine

TRICKSHOT_ENUM_NAMES(engine::SimulationSpace, "Local", "World")
TRICKSHOT_ENUM_NAMES(engine::EmitShape, "Point", "Sphere", "Hemisphere", "Cone")
