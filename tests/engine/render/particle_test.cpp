// Particle systems on the null backend: play, stop, clear, simulate, is-playing, lifetimes,
// gravity, bursts, spaces, scale, time scale and the stop notification.
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// A step of 0.02 s, so 50 frames make one second. The frame counts in the tests are chosen from
// this.
constexpr float kFrame = 1.0f / 50.0f;

struct ParticleFixture : ::testing::Test {
  Engine engine;
  RenderSystem& render = engine.AddSystem<RenderSystem>(std::make_unique<NullRenderBackend>());
  SceneObject* object = nullptr;
  ParticleSystem* ps = nullptr;
  int stops = 0;

  // A burst of `count` particles at time 0 with `lifetime` seconds, no rate, not looping.
  void MakeBurst(int count, FloatRange lifetime, bool playOnAwake = true) {
    object = engine.scene().CreateObject("Effect");
    // Kept inactive while it is configured, so that activation at the end starts playback with the
    // burst, material and callback already in place. Added to an active object, the system could
    // start with default settings.
    object->SetActive(false);
    ps = object->AddComponent<ParticleSystem>();
    ps->main.duration = 0.5f;
    ps->main.startLifetime = lifetime;
    ps->main.startSpeed = 1;
    ps->main.playOnAwake = playOnAwake;
    ps->emission.rateOverTime = 0;
    ps->emission.bursts = {{0, count, 1, 0.01f}};
    ps->SetSharedMaterial(Material::Create("Particles/Alpha"));
    ps->onStopped = [this](ParticleSystem&) { ++stops; };
    object->SetActive(true);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(kFrame);
  }
};

TEST_F(ParticleFixture, BurstPlaysOnActivationAndStopsWhenTheLastParticleDies) {
  MakeBurst(12, 1.0f);
  EXPECT_TRUE(ps->isPlaying());
  Frames(1);
  EXPECT_EQ(ps->particleCount(), 12);
  Frames(30);  // 0.62 s: emission over, particles alive
  // Emitting and playing are separate states: emission ends with the 0.5 s duration, but the
  // system counts as playing while particles live.
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 12);
  Frames(25);  // past 1 s
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(stops, 1);
  Frames(5);
  EXPECT_EQ(stops, 1) << "the stop notification comes once";
}

TEST_F(ParticleFixture, ReactivationPlaysAgain) {
  MakeBurst(5, 0.2f);
  // Runs for 0.8 s. The particles die at 0.2 s, but the duration runs to 0.5 s.
  Frames(40);  // past the 0.5 s duration and the 0.2 s lifetimes
  ASSERT_FALSE(ps->isPlaying());
  // playOnAwake acts on each activation, not just the first, and the burst is emitted afresh.
  object->SetActive(false);
  object->SetActive(true);
  EXPECT_TRUE(ps->isPlaying());
  Frames(1);
  EXPECT_EQ(ps->particleCount(), 5);
}

TEST_F(ParticleFixture, StopKeepsLiveParticlesUnlessAskedToClear) {
  MakeBurst(8, 2.0f);
  // Adds about 2 particles a frame, so the count would rise by about 6 over the three frames after
  // Stop if emission went on.
  ps->emission.rateOverTime = 100;
  Frames(3);
  const int alive = ps->particleCount();
  ps->Stop();
  Frames(3);
  EXPECT_EQ(ps->particleCount(), alive) << "no new particles after Stop";
  EXPECT_TRUE(ps->isPlaying()) << "still playing while particles live";
  EXPECT_EQ(stops, 0);
  // No frame runs between this call and the checks: the particles go and the stop notification
  // comes inside Stop itself.
  ps->Stop(true, StopBehavior::StopEmittingAndClear);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(stops, 1);
}

TEST_F(ParticleFixture, ClearThenPlayRestartsABurstAfterItFinished) {
  MakeBurst(6, 0.3f, /*playOnAwake=*/false);
  EXPECT_FALSE(ps->isPlaying());
  Frames(2);
  EXPECT_EQ(ps->particleCount(), 0);
  ps->Clear();
  ps->Play();
  Frames(1);
  EXPECT_EQ(ps->particleCount(), 6);
  ps->Play();  // already playing: no restart, no second burst
  Frames(1);
  EXPECT_EQ(ps->particleCount(), 6);
}

TEST_F(ParticleFixture, SimulateRunsAheadPausedThenPlayResumes) {
  MakeBurst(10, 2.0f, /*playOnAwake=*/false);
  // Simulating 0.7 s passes the 0.5 s duration but not the 2 s lifetime, so the ten burst
  // particles remain. They were emitted at time 0, hence the age of 0.7 for each.
  ps->Simulate(0.7f);
  EXPECT_TRUE(ps->isPaused());
  EXPECT_FALSE(ps->isPlaying());
  ASSERT_EQ(ps->particleCount(), 10);
  for (const Particle& p : ps->particles()) EXPECT_NEAR(p.age, 0.7f, 1e-3f);
  Frames(2);
  for (const Particle& p : ps->particles()) EXPECT_NEAR(p.age, 0.7f, 1e-3f) << "paused systems do not age";
  // Resumes from the simulated state. A restart would leave ages near 0.04 s instead of 0.74 s.
  ps->Play();
  Frames(2);
  EXPECT_TRUE(ps->isPlaying());
  for (const Particle& p : ps->particles()) EXPECT_NEAR(p.age, 0.7f + 2 * kFrame, 1e-3f);
}

TEST_F(ParticleFixture, StartLifetimeIsDrawnFromItsRange) {
  MakeBurst(200, {5, 8});
  Frames(1);
  // Both start outside the 5..8 range, so the first particle replaces them.
  float lo = 100, hi = 0;
  for (const Particle& p : ps->particles()) {
    lo = std::min(lo, p.lifetime);
    hi = std::max(hi, p.lifetime);
  }
  EXPECT_GE(lo, 5);
  EXPECT_LE(hi, 8);
  // With 200 draws over a range 3 wide, even draws all falling within a span of 2 is practically
  // impossible, so the check is stable although the values are random.
  EXPECT_GT(hi - lo, 2.0f) << "lifetimes spread over the range";
}

TEST_F(ParticleFixture, GravityModifierScalesTheRenderSystemsGravity) {
  render.particleGravity = {0, -10, 0};
  MakeBurst(1, 5);
  ps->main.startSpeed = 0;
  ps->main.gravityModifier = 0.5f;
  ps->main.simulationSpace = SimulationSpace::World;
  // The settings above change after activation but before any frame has run. The burst still comes
  // in the next frame, so its particle starts with no speed of its own.
  ps->Clear();
  Frames(1);  // emitted during this frame
  ASSERT_EQ(ps->particleCount(), 1);
  // Baselines are taken after the first frame because gravity may already have acted in it. Only
  // the differences over the next second are compared.
  const float y0 = ps->particles()[0].position.y, v0 = ps->particles()[0].velocity.y;
  Frames(50);  // one second
  // Half of -10 over one second gives -5 in speed. The fall is 5 / 2 = 2.5; stepping at 0.02 s can
  // shift it by about 0.05, inside the 0.1 allowed.
  EXPECT_NEAR(ps->particles()[0].velocity.y - v0, -5.0f, 1e-3f);
  EXPECT_NEAR(ps->particles()[0].position.y - y0, v0 - 2.5f, 0.1f);  // v0 t - g t^2 / 2, stepped
}

TEST_F(ParticleFixture, LocalParticlesFollowTheTransformWorldOnesStay) {
  MakeBurst(20, 5);
  ps->main.startSpeed = 0;
  auto& other = *engine.scene().CreateObject("World")->AddComponent<ParticleSystem>();
  // Copies the whole block of settings, so the simulation space set on the next line is the
  // intended difference.
  other.main = ps->main;
  other.main.simulationSpace = SimulationSpace::World;
  other.emission = ps->emission;
  other.SetSharedMaterial(ps->sharedMaterial());
  // Both systems emit while their objects are at the origin. The move comes afterwards, so the
  // next frame shows which particles are tied to the transform.
  Frames(1);
  object->transform().SetPosition({10, 0, 0});
  other.transform().SetPosition({10, 0, 0});
  Frames(1);
  EXPECT_NEAR(ps->worldBounds().center.x, 10, 0.6f);
  EXPECT_NEAR(other.worldBounds().center.x, 0, 0.6f);
}

TEST_F(ParticleFixture, TransformScaleScalesSizesAndSpeeds) {
  MakeBurst(1, 5);
  ps->main.simulationSpace = SimulationSpace::World;
  ps->main.startSize = 0.5f;
  ps->main.startSpeed = 2;
  ps->shape.shape = EmitShape::Point;
  object->transform().SetLocalScale(Vec3(3));
  ps->Clear();
  // Restarting from empty makes the burst come out under the new scale and settings. The scale of
  // 3 applies at emission: size 0.5 * 3 = 1.5 and speed 2 * 3 = 6.
  ps->Stop(true, StopBehavior::StopEmittingAndClear);
  ps->Play();
  Frames(1);
  ASSERT_EQ(ps->particleCount(), 1);
  EXPECT_NEAR(ps->particles()[0].size, 1.5f, 1e-4f);
  EXPECT_NEAR(glm::length(ps->particles()[0].velocity), 6.0f, 1e-3f);
}

TEST_F(ParticleFixture, TimeScaleZeroFreezesGameTimeEffectsButNotRealTimeOnes) {
  MakeBurst(3, 5);
  auto& confetti = *engine.scene().CreateObject("Confetti")->AddComponent<ParticleSystem>();
  confetti.main = ps->main;
  confetti.main.useUnscaledTime = true;
  confetti.emission = ps->emission;
  confetti.SetSharedMaterial(ps->sharedMaterial());
  Frames(1);
  const float gameAge = ps->particles()[0].age, realAge = confetti.particles()[0].age;
  // The time scale is global, not part of the fixture, so it must be set back before the test ends
  // or later tests would run frozen. The checks in between are EXPECTs, which do not return early;
  // an ASSERT there could skip the reset.
  Time::SetTimeScale(0);
  Frames(10);
  EXPECT_FLOAT_EQ(ps->particles()[0].age, gameAge);
  EXPECT_NEAR(confetti.particles()[0].age, realAge + 10 * kFrame, 1e-4f);
  Time::SetTimeScale(1);
}

TEST_F(ParticleFixture, LoopingEmitsEveryCycleAndRateOverTime) {
  MakeBurst(4, 0.1f);
  ps->main.looping = true;
  ps->main.duration = 0.2f;
  Frames(1);
  EXPECT_EQ(ps->particleCount(), 4);
  Frames(10);  // 0.22 s: second cycle's burst is in, first burst died
  EXPECT_EQ(ps->particleCount(), 4);
  EXPECT_TRUE(ps->isPlaying());
  ps->emission.bursts.clear();
  ps->emission.rateOverTime = 50;
  // Outlives the one second run, so no particle dies and the count equals the number emitted: 50
  // per second for 1 s. The tolerance of 1 covers rounding at the last frame.
  ps->main.startLifetime = 10;
  ps->Stop(true, StopBehavior::StopEmittingAndClear);
  ps->Play();
  Frames(50);
  EXPECT_NEAR(ps->particleCount(), 50, 1);
}

TEST_F(ParticleFixture, EachLiveParticleBecomesOneCameraFacingQuad) {
  SceneObject* cam = engine.scene().CreateObject("Camera");
  cam->transform().SetPosition({0, 0, -10});
  cam->AddComponent<Camera>();
  MakeBurst(7, 5);
  ps->main.startSpeed = 0;
  ps->main.startSize = 1;
  ps->shape.shape = EmitShape::Point;
  Frames(1);
  EXPECT_EQ(render.stats().dynamicVertices, 7 * 4);
  const FramePlan& plan = render.lastPlan();
  // A quad of size 1 facing the camera: its corners differ by 1 in x and y, not in z.
  const GpuVertex& a = plan.dynamicVertices[0];
  const GpuVertex& c = plan.dynamicVertices[2];
  EXPECT_NEAR(std::abs(c.position.x - a.position.x), 1, 1e-4f);
  EXPECT_NEAR(std::abs(c.position.y - a.position.y), 1, 1e-4f);
  EXPECT_NEAR(c.position.z, a.position.z, 1e-4f);
}

TEST_F(ParticleFixture, SameSeedSameParticles) {
  MakeBurst(5, {1, 3});
  ps->randomSeed = 42;
  auto& twin = *engine.scene().CreateObject("Twin")->AddComponent<ParticleSystem>();
  twin.main = ps->main;
  twin.emission = ps->emission;
  twin.randomSeed = 42;
  twin.SetSharedMaterial(ps->sharedMaterial());
  // The seed was set after activation, so both systems are emptied and played again to draw from
  // it from the start. With equal seeds, settings and steps the draws match exactly, hence
  // EXPECT_EQ rather than a tolerance.
  ps->Stop(true, StopBehavior::StopEmittingAndClear);
  twin.Stop(true, StopBehavior::StopEmittingAndClear);
  ps->Play();
  twin.Play();
  Frames(3);
  ASSERT_EQ(ps->particleCount(), twin.particleCount());
  for (int i = 0; i < ps->particleCount(); ++i) {
    EXPECT_EQ(ps->particles()[i].lifetime, twin.particles()[i].lifetime);
    EXPECT_EQ(ps->particles()[i].velocity, twin.particles()[i].velocity);
  }
}

}  // namespace
}  // namespace engine
