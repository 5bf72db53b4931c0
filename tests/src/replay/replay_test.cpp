// The replay on small scenes run through an Engine with a PhysicsSystem: a floor, a ball or two, a
// projectile that hides itself, a shield that switches on and off. The replay manager is made
// first, as at start-up, so its step runs before the props' steps.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/data/prefab.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "src/foundation/object_pool.h"
#include "src/game/game_settings.h"
#include "src/replay/replay_controller.h"
#include "src/replay/replay_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace trickshot;
using engine::Quat;
using engine::Vec3;

namespace {

// The tests subtract this from the step at which StartRecordingReplay is called to get the
// replay's first step, so a kill at step 30 gives a start at 15. If the default in the settings
// changes, this number has to change with it.
constexpr int kPreRecord = 15;  // InGameSettings.slowMotionPreRecordBufferFrames by default

// A projectile carried at a constant speed that hides its mesh at step `hideAtStep` and records
// it, as a dying bullet does. It stands still during a replay.
class TestProjectile : public engine::Behaviour {
  TRICKSHOT_TYPE(TestProjectile)
 public:
  Vec3 velocity{5, 0, 0};
  // Step numbers count up from 0, so -1 matches no step and the mesh stays visible.
  int hideAtStep = -1;
  // Both pointers have to be set before the first physics step, because FixedUpdate reads mr on
  // live steps and uses recorder at the hiding step.
  engine::Renderer* mr = nullptr;
  ReplayController* recorder = nullptr;
  void FixedUpdate() override {
    // Moving during a replay would fight the recorded pose. Stopping once the mesh is hidden also
    // keeps the toggle from being recorded twice, which is why the test can expect exactly one
    // record.
    if (ReplayManager::isPlayingReplay() || !mr->enabled()) return;
    auto* rb = GetComponent<engine::Rigidbody>();
    rb->MovePosition(rb->position() + velocity * engine::Time::fixedDeltaTime());
    if (ReplayManager::RecordingFrameIdx() == hideAtStep) {
      mr->SetEnabled(false);
      recorder->AddToggleMr(mr, false);
    }
  }
};

// GoogleTest builds a new fixture for each test, so each test gets its own Engine and its own
// floor. The ReplayManager is reached through static calls rather than through a member.
class ReplayTest : public ::testing::Test {
 protected:
  engine::Engine engine;

  // Handles to one recorded object. Prop owns nothing and frees nothing, so its pointers are of
  // use only while the object exists.
  struct Prop {
    engine::SceneObject* object;
    engine::Rigidbody* body;
    ReplayController* recorder;
  };

  void SetUp() override {
    engine.AddSystem<engine::PhysicsSystem>(engine);
    // The instance is asked for before the first CreateObject, so the manager comes ahead of the
    // floor and the props in step order.
    ASSERT_NE(ReplayManager::Instance(), nullptr);
    engine::SceneObject* floor = engine::CreateObject("Floor");
    // The box is 1 high and centred at -0.5, which puts its top face at y = 0.
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->SetSize({100, 1, 100});
  }

  // A replayable ball; without gravity it flies on at `velocity` forever.
  Prop MakeBall(const std::string& name, const Vec3& position, const Vec3& velocity, bool gravity) {
    engine::SceneObject* object = engine::CreateObject(name);
    object->transform().SetPosition(position);
    object->AddComponent<engine::SphereCollider>()->SetRadius(0.25f);
    auto* body = object->AddComponent<engine::Rigidbody>();
    body->SetUseGravity(gravity);
    // Without angular drag, a spin set by a test is not damped from step to step.
    body->SetAngularDrag(0);
    body->SetVelocity(velocity);
    // The recorder is added last, when the collider and the body are already on the object.
    return {object, body, object->AddComponent<ReplayController>()};
  }

  // Runs 1/50 s frames until `n` more physics steps have run.
  void Steps(int n) {
    // The goal is a number of physics steps, not frames, because the two differ in slow motion: at
    // a time scale of 0.05 a 1/50 s frame advances 0.001 s, so one step takes about 20 frames. The
    // guard of 100 frames per step leaves room for that and still ends the loop if physics stands
    // still. With n = 0 no frame runs.
    const int64_t target = engine::Time::physicsStepCount() + n;
    for (int guard = 0; engine::Time::physicsStepCount() < target && guard < 100 * n; ++guard)
      engine.RunFrame(0.02f);
    // Fails both when the guard ran out and when a frame ran past the target. An ASSERT in a
    // helper returns from the helper only, so the calling test goes on.
    ASSERT_EQ(engine::Time::physicsStepCount(), target);
  }

  // Steps until the replay has finished; the number of steps it took.
  int StepsUntilFinished(int limit = 1000) {
    // A replay that does not end makes this return `limit` instead of hanging the test run.
    int steps = 0;
    while (!ReplayManager::replayFinished() && steps < limit) {
      Steps(1);
      ++steps;
    }
    return steps;
  }

  // Steps to the moment when records are stamped with step `frameIdx`.
  void StepTo(int frameIdx) {
    // Stepping only goes forward. A step already passed fails here before a negative count reaches
    // Steps, while the current step is accepted and runs nothing.
    ASSERT_LE(ReplayManager::RecordingFrameIdx(), frameIdx);
    Steps(frameIdx - ReplayManager::RecordingFrameIdx());
  }
};

// Compares the distance between the two points, not each component. A miss is reported with `what`
// and the test carries on.
void ExpectNear(const Vec3& a, const Vec3& b, float tolerance, const std::string& what) {
  EXPECT_LE(glm::length(a - b), tolerance) << what << ": (" << a.x << ", " << a.y << ", " << a.z
                                           << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}

// The ball moves at each step, so a pose shown one step early or late is caught: in flight, x
// alone changes by 2 * 0.02 = 0.04 per step, far above the 1e-4 tolerance.
TEST_F(ReplayTest, ReplayStartsFifteenStepsBeforeTheKillAndEndsWherePlayReplayWasCalled) {
  Prop ball = MakeBall("Ball", {0, 3, 0}, {2, 0, 1}, true);
  // The live pose each step's recording sees: step k records the pose after k steps.
  std::map<int, Vec3> live{{0, ball.object->transform().position()}};
  // Runs step by step to note the pose after each one. Key 0 is filled by hand above because the
  // first write here comes after a step, when RecordingFrameIdx is already 1.
  auto run = [&](int n) {
    for (int i = 0; i < n; ++i) {
      Steps(1);
      live[ReplayManager::RecordingFrameIdx()] = ball.body->position();
    }
  };
  run(30);
  ReplayManager::StartRecordingReplay();
  const int kill = ReplayManager::RecordingFrameIdx();
  run(20);
  ReplayManager::PlayReplay();
  // With the kill at 30, the start is 30 - 15 = 15 and the end mark is 50. The end mark is one
  // past the last recorded step, 49, which is why the loops below stop before `end`.
  const int start = ReplayManager::ReplayFrameIdx();
  const int end = ReplayManager::RecordingEndFrameIdx();
  EXPECT_EQ(kill, 30);
  EXPECT_EQ(start, kill - kPreRecord);
  EXPECT_EQ(end, kill + 20);
  EXPECT_TRUE(ReplayManager::isPlayingReplay());

  // Recording kept exactly the live poses, one per step.
  for (int k = 0; k < end; ++k) {
    const FrameData* frame = ball.recorder->FindFrame(*ball.body, k);
    ASSERT_NE(frame, nullptr) << k;
    EXPECT_EQ(frame->position, live[k]) << k;
  }
  // Rewound: kinematic, at the pose of the replay's first step.
  EXPECT_TRUE(ball.body->isKinematic());
  // The transform is checked straight after PlayReplay, with no step between, so the rewind has to
  // happen inside that call.
  ExpectNear(ball.object->transform().position(), live[start], 1e-5f, "rewound");

  // Each physics step shows the next recorded step, from the first to the one before the end mark.
  std::vector<int> shown;
  int steps = 0;
  while (!ReplayManager::replayFinished() && steps < 200) {
    // Read before stepping, since the step shows this index and then moves on to the next.
    const int idx = ReplayManager::ReplayFrameIdx();
    Steps(1);
    ++steps;
    // The finishing step shows no recorded pose, so it is counted in `steps` but left out of
    // `shown`.
    if (ReplayManager::replayFinished()) break;
    shown.push_back(idx);
    ExpectNear(ball.body->position(), live[idx], 1e-4f, "step " + std::to_string(idx));
  }
  std::vector<int> expected;
  for (int k = start; k < end; ++k) expected.push_back(k);
  EXPECT_EQ(shown, expected);
  // Steps 15 to 49 are 35 shown steps, and the one that meets the end mark makes 36.
  EXPECT_EQ(steps, end - start + 1);  // one more step notices the end mark
}

// The kill is at 40, so the replay starts at 25 and the mesh is hidden at 35. When PlayReplay is
// called the mesh is already off, so the rewind has to switch it back on.
TEST_F(ReplayTest, ProjectileHiddenTenStepsIntoTheReplayShowsAtTheStartAndHidesAtItsStep) {
  engine::SceneObject* object = engine::CreateObject("Bullet");
  object->transform().SetPosition({-5, 1, 0});
  object->AddComponent<engine::SphereCollider>()->SetRadius(0.1f);
  auto* body = object->AddComponent<engine::Rigidbody>();
  // A kinematic body moves only as TestProjectile tells it to, and it shows that the replay's end
  // does not turn such a body dynamic.
  body->SetKinematic(true);
  auto* projectile = object->AddComponent<TestProjectile>();
  projectile->mr = object->AddComponent<engine::MeshRenderer>();
  projectile->recorder = object->AddComponent<ReplayController>();
  const int kill = 40;
  const int hide = kill - kPreRecord + 10;
  projectile->hideAtStep = hide;

  StepTo(kill);
  ReplayManager::StartRecordingReplay();
  Steps(20);
  ASSERT_FALSE(projectile->mr->enabled());
  ASSERT_EQ(projectile->recorder->mrData().size(), 1u);
  EXPECT_EQ(projectile->recorder->mrData()[0].frameIdx, hide);
  // The projectile stopped moving when it was hid, so this pose is still the right one after the
  // finishing step, with no extra step of motion to add.
  const Vec3 livePosition = body->position();

  ReplayManager::PlayReplay();
  EXPECT_TRUE(projectile->mr->enabled());
  while (!ReplayManager::replayFinished()) {
    const int idx = ReplayManager::ReplayFrameIdx();
    Steps(1);
    if (!ReplayManager::replayFinished()) {
      // At idx == hide the mesh must already be off: a toggle takes effect in the step it was
      // recorded for, not in the one after.
      EXPECT_EQ(projectile->mr->enabled(), idx < hide) << "step " << idx;
    }
  }
  EXPECT_FALSE(projectile->mr->enabled());
  EXPECT_TRUE(body->isKinematic());  // kinematic before the replay, kinematic after it
  ExpectNear(body->position(), livePosition, 1e-5f, "back at its live pose");
}

// The state a renderer or an object takes when the replay starts, from its on/off records.
struct OnOffCase {
  const char* name;
  std::vector<std::pair<int, bool>> records;  // (step relative to the replay's first step, state)
  bool stateAtStart;
};

// The rule under test: the last record before the first step gives the starting state, and without
// one it is the opposite of the first record from that step on. So {-8 off, -2 on, 3 off} starts
// on, while {2 on, 6 off} starts off. A record exactly at the first step counts as inside the
// window.
TEST_F(ReplayTest, RenderersAndObjectsStartInTheStateTheyHadAtTheFirstStep) {
  const std::vector<OnOffCase> cases = {
      {"switched off before the window stays off", {{-3, false}}, false},
      {"switched off inside the window starts on", {{4, false}}, true},
      {"switched on at the first step starts off", {{0, true}}, false},
      {"the last change before the window wins", {{-8, false}, {-2, true}, {3, false}}, true},
      {"changes only inside: the state before the first", {{2, true}, {6, false}}, false},
  };
  const int kill = 30;
  const int start = kill - kPreRecord;
  Prop holder = MakeBall("Holder", {0, 5, 0}, {0, 0, 0}, false);
  for (const OnOffCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets the step counter back to 0, without which StepTo could not return to the early steps
    // for the next case. It also ends the previous case's replay and its slow motion.
    ReplayManager::ResetReplayData();
    engine::SceneObject* target = engine::CreateObject("Target", &holder.object->transform());
    auto* mr = target->AddComponent<engine::MeshRenderer>();
    // A separate object takes the active/inactive switches, so they cannot affect the object that
    // carries the renderer.
    engine::SceneObject* child = engine::CreateObject("Child", &holder.object->transform());
    for (const auto& [offset, on] : c.records) {
      // Offsets become step numbers here: with start = 15, an offset of -8 is recorded at step 7.
      StepTo(start + offset);
      mr->SetEnabled(on);
      holder.recorder->AddToggleMr(mr, on);
      child->SetActive(on);
      holder.recorder->AddToggleGo(child, on);
    }
    StepTo(kill);
    ReplayManager::StartRecordingReplay();
    Steps(10);
    ReplayManager::PlayReplay();
    ASSERT_EQ(ReplayManager::ReplayFrameIdx(), start);
    EXPECT_EQ(mr->enabled(), c.stateAtStart);
    EXPECT_EQ(child->activeSelf(), c.stateAtStart);
    engine::Destroy(target);
    engine::Destroy(child);
  }
}

// A shield that switches on and off, recording each switch with the call that undoes it.
struct ShieldLog {
  bool on = true;
  std::vector<std::string> calls;
  void Switch(ReplayController& recorder, bool newState) {
    on = newState;
    // The tag fixes the step at recording time, while the play callback adds the replay's step
    // when it runs. An entry such as "on@20 at 20" therefore shows that the switch was played at
    // its own step.
    const std::string tag = std::string(newState ? "on" : "off") + "@" +
                            std::to_string(ReplayManager::RecordingFrameIdx());
    recorder.AddEventData(
        [this, newState, tag] {
          on = newState;
          calls.push_back(tag + " at " + std::to_string(ReplayManager::ReplayFrameIdx()));
        },
        [this, newState, tag] {
          // Catching up restores the state before the switch, hence the negation: for a switch to
          // on, the shield is shown off.
          on = !newState;
          calls.push_back("catch-up " + tag);
        });
  }
};

// The first shield goes off at 5, on at 20 and off at 27, and the replay starts at 15. Only the
// switch at 20 is caught up, since undoing it already gives the state that the switch at 5 left
// behind.
TEST_F(ReplayTest, ShieldSwitchedOnAfterTheStartIsShownOffByItsCatchUpAndSwitchesOnAtItsStep) {
  Prop shield = MakeBall("Shield", {0, 5, 0}, {0, 0, 0}, false);
  ShieldLog log;
  const int kill = 30;
  const int start = kill - kPreRecord;  // 15
  StepTo(start - 10);
  log.Switch(*shield.recorder, false);
  // A second recorder keeps the switch at the first step apart from the other shield's records. It
  // is made at step 5, so it also joins a recording already under way.
  Prop otherShield = MakeBall("OtherShield", {3, 5, 0}, {0, 0, 0}, false);
  ShieldLog atStart;
  StepTo(start);
  atStart.Switch(*otherShield.recorder, false);
  StepTo(start + 5);
  log.Switch(*shield.recorder, true);
  StepTo(start + 12);
  log.Switch(*shield.recorder, false);
  StepTo(kill);
  ReplayManager::StartRecordingReplay();
  Steps(10);

  ReplayManager::PlayReplay();
  EXPECT_FALSE(log.on);  // the state before its next switch (on at start + 5)
  EXPECT_EQ(log.calls, std::vector<std::string>{"catch-up on@20"});
  EXPECT_TRUE(atStart.calls.empty());  // a switch at the first step is played, not caught up
  StepsUntilFinished();
  // The switch at 5 lies before the window and is neither played nor caught up.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"catch-up on@20", "on@20 at 20", "off@27 at 27"}));
  EXPECT_FALSE(log.on);
  EXPECT_EQ(atStart.calls, std::vector<std::string>{"off@15 at 15"});
}

TEST_F(ReplayTest, MovingBodiesResumeTheirLiveMotionAndKinematicBodiesStayKinematic) {
  Prop ball = MakeBall("Ball", {0, 2, 0}, {3, 0, 1}, false);
  ball.body->SetAngularVelocity({0, 2, 0});
  Prop platform = MakeBall("Platform", {10, 2, 0}, {0, 0, 0}, false);
  platform.body->SetKinematic(true);
  Steps(30);
  ReplayManager::StartRecordingReplay();
  Steps(10);
  // A push after the last recorded step: the motion to resume is not the one the replay shows.
  ball.body->SetVelocity({-1, 0, 2});
  ball.body->SetAngularVelocity({0, -1, 0});
  // Read back from the body, so the later checks compare with what physics really holds; the
  // ASSERT below makes sure the push took effect.
  const Vec3 velocity = ball.body->velocity();
  const Vec3 angularVelocity = ball.body->angularVelocity();
  const Vec3 position = ball.body->position();
  ASSERT_NEAR(velocity.x, -1, 1e-4f);

  bool finishedRaised = false;
  // The fourth callback is the one for the finish. It runs within the finishing step but before
  // that step is simulated, so the position here is still exactly the live one.
  ReplayManager::AddListeners(nullptr, nullptr, nullptr, [&] {
    finishedRaised = true;
    // Every body has its motion back when the end is announced.
    EXPECT_FALSE(ball.body->isKinematic());
    ExpectNear(ball.body->velocity(), velocity, 1e-5f, "velocity");
    ExpectNear(ball.body->angularVelocity(), angularVelocity, 1e-5f, "angular velocity");
    ExpectNear(ball.body->position(), position, 1e-5f, "position");
  });
  ReplayManager::PlayReplay();
  EXPECT_NEAR(glm::length(ball.body->velocity()), 0, 1e-6f);  // kinematic while replaying
  StepsUntilFinished();
  EXPECT_TRUE(finishedRaised);
  EXPECT_TRUE(platform.body->isKinematic());
  // The finishing step already simulated: the ball flies on from its live pose.
  ExpectNear(ball.body->position(), position + velocity * engine::Time::fixedDeltaTime(), 1e-4f,
             "flies on");
  const Vec3 before = ball.body->position();
  Steps(1);
  ExpectNear(ball.body->position(), before + velocity * engine::Time::fixedDeltaTime(), 1e-4f,
             "and on");
}

// The kill at 40 and the end mark at 45 make a replay of steps 25 to 44. Its 20 steps outlast the
// roughly 10 that the 200 frames run, so the measuring ends before the replay does.
TEST_F(ReplayTest, PlaybackRunsAtTheSlowMotionTimeScaleOneRecordedStepPerPhysicsStep) {
  Prop ball = MakeBall("Ball", {0, 2, 0}, {4, 0, 0}, false);
  Steps(40);
  ReplayManager::StartRecordingReplay();
  Steps(5);
  ReplayManager::PlayReplay();
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), GameSettings::InGame().slowMotionMultiplier);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.05f);

  // 200 frames of 1/50 s at 0.05 make 10 physics steps; each shows one recorded step.
  const int64_t stepsBefore = engine::Time::physicsStepCount();
  const int idxBefore = ReplayManager::ReplayFrameIdx();
  std::vector<float> shownX;  // the ball as drawn each frame
  std::vector<int64_t> stepOfFrame;
  for (int i = 0; i < 200; ++i) {
    engine.RunFrame(0.02f);
    shownX.push_back(ball.object->transform().position().x);
    stepOfFrame.push_back(engine::Time::physicsStepCount());
  }
  const int64_t steps = engine::Time::physicsStepCount() - stepsBefore;
  // Nine is accepted because 200 small time slices added up in floating point can fall just short
  // of the tenth step.
  EXPECT_GE(steps, 9);
  EXPECT_LE(steps, 10);
  EXPECT_EQ(ReplayManager::ReplayFrameIdx() - idxBefore, steps);

  // Between two steps the drawn ball glides between the two recorded poses instead of jumping.
  const int64_t third = stepsBefore + 3;
  const float from = ball.recorder->FindFrame(*ball.body, idxBefore + 1)->position.x;
  const float to = ball.recorder->FindFrame(*ball.body, idxBefore + 2)->position.x;
  // A set keeps distinct positions only. About 20 frames share one step count, so a gliding ball
  // gives many values where a jumping one would give one or two.
  std::set<float> between;
  for (size_t i = 0; i < shownX.size(); ++i)
    if (stepOfFrame[i] == third) {
      EXPECT_GE(shownX[i], from - 1e-5f);
      EXPECT_LE(shownX[i], to + 1e-5f);
      between.insert(shownX[i]);
    }
  EXPECT_GE(between.size(), 10u);

  StepsUntilFinished();
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.05f);  // until the next level sets it
  ReplayManager::ResetReplayData();
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

// The kill at 10 would put the start at -5, which is clamped to 0. After 250 steps only 50 to 249
// are kept, 200 in all, so the replay's first 50 steps have no pose of their own.
TEST_F(ReplayTest, RollingWindowDropsOldStepsAndALongerReplayWaitsAtTheOldestKeptPose) {
  Prop ball = MakeBall("Ball", {0, 2, 0}, {1, 0, 0}, false);
  Steps(10);
  ReplayManager::StartRecordingReplay();  // the replay would start at step 0 (clamped)
  Steps(240);
  // A copy, so that the expected poses do not depend on what the recorder does to its own deque
  // during playback.
  const std::deque<FrameData> frames = ball.recorder->bodyData()[0].frames;
  ASSERT_EQ(frames.size(), size_t(ReplayManager::FramesMax));
  EXPECT_EQ(frames.front().frameIdx, 50);
  EXPECT_EQ(frames.back().frameIdx, 249);
  EXPECT_EQ(ball.recorder->FindFrame(*ball.body, 49), nullptr);

  ReplayManager::PlayReplay();
  ASSERT_EQ(ReplayManager::ReplayFrameIdx(), 0);
  ExpectNear(ball.object->transform().position(), frames.front().position, 1e-5f,
             "rewound to the oldest");
  while (!ReplayManager::replayFinished()) {
    const int idx = ReplayManager::ReplayFrameIdx();
    Steps(1);
    if (ReplayManager::replayFinished()) break;
    // Before step 50 the oldest pose is held: idx 30 gives frames[0], idx 50 also gives frames[0],
    // and idx 51 gives frames[1].
    const Vec3 expected = frames[size_t(std::max(0, idx - 50))].position;
    // Samples every 25th step plus both sides of step 50, where waiting turns into motion.
    if (idx % 25 == 0 || idx == 49 || idx == 51) {
      ExpectNear(ball.body->position(), expected, 1e-4f, std::to_string(idx));
    }
  }
}

// Effects are recorded at steps 5, 13, 15 and 19 for a replay starting at 15. The first must be
// found under way, the second has lost its parent, and the last two start during playback.
TEST_F(ReplayTest, EffectsStartedBeforeTheWindowRunMidWayAndLaterOnesStartAtTheirStep) {
  // A small pool of ready effects.
  std::vector<engine::ParticleSystem*> free;
  for (int i = 0; i < 4; ++i) {
    auto* effect = engine::CreateObject("Effect")->AddComponent<engine::ParticleSystem>();
    // Longer than the 0.2 s the earliest effect has already run when the replay starts, so it is
    // still playing then.
    effect->main.duration = 2;
    effect->Stop(true,
                 engine::StopBehavior::StopEmittingAndClear);  // ready in the pool, not playing
    free.push_back(effect);
  }
  std::vector<engine::ParticleSystem*> taken;
  // Hands out effects from the back of `free` and notes them in order, so taken[0] is the one the
  // rewind took. An empty pool answers null, but four effects are enough for the three used here.
  ParticleEffectSource pool = [&]() -> engine::ParticleSystem* {
    if (free.empty()) return nullptr;
    taken.push_back(free.back());
    free.pop_back();
    return taken.back();
  };
  Prop holder = MakeBall("Holder", {0, 5, 0}, {0, 0, 0}, false);
  engine::SceneObject* wall = engine::CreateObject("Wall");
  engine::SceneObject* crate = engine::CreateObject("Crate");
  const int kill = 30;
  const int start = kill - kPreRecord;
  StepTo(start - 10);
  holder.recorder->AddParticles(pool, {1, 2, 3}, Quat(1, 0, 0, 0), Vec3(2), wall);
  StepTo(start - 2);
  holder.recorder->AddParticles(pool, {0, 0, 0}, Quat(1, 0, 0, 0), Vec3(1), crate);
  engine::Destroy(crate);  // gone before the replay: its effect has nowhere to show
  StepTo(start);
  holder.recorder->AddParticles(pool, {0, 0, 1}, Quat(1, 0, 0, 0), Vec3(1), nullptr);
  StepTo(start + 4);
  holder.recorder->AddParticles(pool, {0, 1, 0}, Quat(1, 0, 0, 0), Vec3(1), nullptr);
  StepTo(kill);
  ReplayManager::StartRecordingReplay();
  Steps(10);

  ReplayManager::PlayReplay();
  // One, not two: recording takes nothing from the pool, and neither does the effect whose crate
  // is gone.
  ASSERT_EQ(taken.size(), 1u);
  engine::ParticleSystem* early = taken[0];
  EXPECT_EQ(early->transform().parent(), &wall->transform());
  EXPECT_EQ(early->transform().localPosition(), Vec3(1, 2, 3));
  EXPECT_EQ(early->transform().localScale(), Vec3(2));
  EXPECT_TRUE(early->isPlaying());
  EXPECT_NEAR(early->time(), 10 * engine::Time::fixedDeltaTime(), 1e-3f);  // ten steps in

  // The effect of the first step starts with that step, the later one with its own.
  while (ReplayManager::ReplayFrameIdx() <= start + 4) {
    const int idx = ReplayManager::ReplayFrameIdx();
    // Before step 15 is shown only the early effect is out; that step takes the second. The third
    // is taken by step 19, the loop's last, and is checked after it.
    EXPECT_EQ(taken.size(), idx == start ? 1u : 2u) << idx;
    Steps(1);
  }
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[1]->transform().localPosition(), Vec3(0, 0, 1));
  EXPECT_EQ(taken[2]->transform().parent(), nullptr);
  EXPECT_EQ(taken[2]->transform().localPosition(), Vec3(0, 1, 0));
  EXPECT_TRUE(taken[2]->isPlaying());
}

TEST_F(ReplayTest, LiveEffectsGoBackToTheirPoolsAndTheReplayTakesItsOwn) {
  engine::Scene templates;
  // The template lives in a dormant scene of its own, so only the copies made from it take part in
  // the game.
  templates.SetDormant(true);
  engine::RegisterRenderComponents();  // copies of the templates make components by type name
  RegisterPoolComponents();
  engine::SceneObject* debris = templates.CreateObject("Debris");
  debris->AddComponent<engine::ParticleSystem>()->main.looping = true;
  debris->AddComponent<ParticleFXBasic>();
  auto* pools = engine::CreateObject("ObjectPool")->AddComponent<ObjectPool>();
  // The template has to be set before Init, which makes the pool read on the next line.
  pools->bulletDebrisFx = debris;
  pools->Init();
  ObjectPool::FxPool* debrisPool = pools->bulletDebrisFxs.get();
  ASSERT_NE(debrisPool, nullptr);

  Prop holder = MakeBall("Holder", {0, 5, 0}, {0, 0, 0}, false);
  engine::SceneObject* wall = engine::CreateObject("Wall");
  const int kill = 30;
  const int start = kill - kPreRecord;
  StepTo(start - 5);
  // Stands for the effect shown in live play. The record added below names only the pool, so the
  // replay has to take an effect of its own.
  ParticleFXBasic* live = ObjectPool::GetBulletDebrisFX();
  ASSERT_NE(live, nullptr);
  holder.recorder->AddParticles(debrisPool, {0, 0, 0.05f}, Quat(1, 0, 0, 0), Vec3(1), wall);
  StepTo(start + 2);
  holder.recorder->AddParticles(debrisPool, {0, 1, 0.05f}, Quat(1, 0, 0, 0), Vec3(1), wall);
  StepTo(kill);
  ReplayManager::StartRecordingReplay();
  Steps(5);

  ReplayManager::PlayReplay();
  EXPECT_FALSE(live->sceneObject().activeSelf());  // handed back when the replay started
  // The live effect has gone back and one has been taken for the rewind. Had the live one stayed
  // out, the count would be 2.
  ASSERT_EQ(debrisPool->usedObjects.size(), 1u);   // the one the rewind restarted
  ParticleFXBasic* rewound = debrisPool->usedObjects[0].get();
  EXPECT_TRUE(rewound->sceneObject().activeInHierarchy());
  EXPECT_EQ(rewound->transform().parent(), &wall->transform());
  EXPECT_TRUE(rewound->ps()->isPlaying());
  // Recorded at step 10 for a start at 15, so it is 5 * 0.02 = 0.1 s in.
  EXPECT_NEAR(rewound->ps()->time(), 5 * engine::Time::fixedDeltaTime(), 1e-3f);
  while (ReplayManager::ReplayFrameIdx() <= start + 2) Steps(1);
  ASSERT_EQ(debrisPool->usedObjects.size(), 2u);
  EXPECT_EQ(debrisPool->usedObjects[1]->transform().localPosition(), Vec3(0, 1, 0.05f));
}

TEST_F(ReplayTest, ListenersHearTheFourMomentsInOrderUntilAResetClearsThem) {
  Prop ball = MakeBall("Ball", {0, 2, 0}, {1, 0, 0}, false);
  std::vector<std::string> heard;
  const ReplayListeners ids = ReplayManager::AddListeners(
      [&] { heard.push_back("start"); }, [&] { heard.push_back("stop"); },
      [&] {
        heard.push_back("play");
        EXPECT_TRUE(ball.body->isKinematic());  // recorders have rewound when it is raised
      },
      [&] { heard.push_back("finished"); });
  bool extraHeard = false;
  const ReplayListeners extra = ReplayManager::AddListeners(
      nullptr, nullptr, [&] { extraHeard = true; }, nullptr);
  // A null callback registers nothing and gets id 0.
  EXPECT_EQ(extra.onStartRecordingReplay, 0u);
  // Removing this set must leave the first set listening, as `heard` shows further down.
  ReplayManager::RemoveListeners(extra);
  Steps(20);
  ReplayManager::StartRecordingReplay();
  Steps(3);
  ReplayManager::StopRecordingReplay();
  // Recording began at 20 and ran 3 more steps. The explicit stop fixes the end mark, and
  // PlayReplay does not raise "stop" a second time.
  EXPECT_EQ(ReplayManager::RecordingEndFrameIdx(), 23);
  ReplayManager::PlayReplay();
  StepsUntilFinished();
  EXPECT_EQ(heard, (std::vector<std::string>{"start", "stop", "play", "finished"}));
  EXPECT_FALSE(extraHeard);
  EXPECT_TRUE(ReplayManager::isPlayingReplay());  // gameplay stays still until the next set-up

  ReplayManager::AddObjectToHideOnReplay(ball.object);
  EXPECT_EQ(ReplayManager::objectsToHideOnReplay().size(), 1u);
  ReplayManager::ResetReplayData();
  EXPECT_FALSE(ReplayManager::isPlayingReplay());
  EXPECT_FALSE(ReplayManager::replayFinished());
  EXPECT_EQ(ReplayManager::RecordingFrameIdx(), 0);
  EXPECT_EQ(ReplayManager::RecordingStartFrameIdx(), 0);
  EXPECT_EQ(ReplayManager::RecordingEndFrameIdx(), 0);
  EXPECT_TRUE(ReplayManager::objectsToHideOnReplay().empty());
  EXPECT_TRUE(ball.recorder->bodyData()[0].frames.empty());
  ReplayManager::StartRecordingReplay();
  EXPECT_EQ(heard.size(), 4u);          // nobody listens any more
  ReplayManager::RemoveListeners(ids);  // ids cleared by the reset match nothing
  Steps(3);
  EXPECT_EQ(ball.recorder->bodyData()[0].frames.size(), 3u);  // recording again from step 0
  EXPECT_EQ(ball.recorder->bodyData()[0].frames.front().frameIdx, 0);
}

// The lid is a child of the crate but has its own recorder, so each recorder must hold just its
// own body. The lid moves along z and the crate along x, so a mixed-up motion would show.
TEST_F(ReplayTest, ABodyUnderANestedRecorderIsThatRecordersAndResumesItsMotion) {
  Prop outer = MakeBall("Crate", {0, 2, 0}, {1, 0, 0}, false);
  engine::SceneObject* lid = engine::CreateObject("Lid", &outer.object->transform());
  lid->transform().SetLocalPosition({0, 1, 0});
  lid->AddComponent<engine::SphereCollider>()->SetRadius(0.2f);
  auto* lidBody = lid->AddComponent<engine::Rigidbody>();
  lidBody->SetUseGravity(false);
  lidBody->SetVelocity({0, 0, 2});
  auto* lidRecorder = lid->AddComponent<ReplayController>();
  Steps(20);
  ASSERT_EQ(outer.recorder->bodyData().size(), 1u);
  EXPECT_EQ(outer.recorder->bodyData()[0].rb.get(), outer.body);
  ASSERT_EQ(lidRecorder->bodyData().size(), 1u);
  ReplayManager::StartRecordingReplay();
  Steps(5);
  const Vec3 lidVelocity = lidBody->velocity();
  const Vec3 lidPosition = lidBody->position();
  ReplayManager::PlayReplay();
  StepsUntilFinished();
  EXPECT_FALSE(lidBody->isKinematic());
  ExpectNear(lidBody->velocity(), lidVelocity, 1e-4f, "lid velocity");
  // The finishing step is simulated too, so the lid is 2 * 0.02 = 0.04 further along z than when
  // the replay began.
  ExpectNear(lidBody->position(), lidPosition + lidVelocity * engine::Time::fixedDeltaTime(), 1e-3f,
             "lid position");
}

TEST_F(ReplayTest, AResetDuringAReplayGivesBodiesBackTheirMotion) {
  Prop ball = MakeBall("Ball", {0, 2, 0}, {2, 0, 0}, false);
  Steps(20);
  ReplayManager::StartRecordingReplay();
  Steps(5);
  // Taken before PlayReplay, because the body is kinematic during the replay and its velocity then
  // reads as zero.
  const Vec3 velocity = ball.body->velocity();
  ReplayManager::PlayReplay();
  // The replay runs from step 5 to the end mark at 25, so three steps leave it well in the middle.
  Steps(3);
  ASSERT_TRUE(ball.body->isKinematic());
  ReplayManager::ResetReplayData();
  EXPECT_FALSE(ball.body->isKinematic());
  ExpectNear(ball.body->velocity(), velocity, 1e-5f, "velocity");
}

TEST_F(ReplayTest, BadInputIsReportedAndLeavesTheRecordsAsTheyWere) {
  Prop holder = MakeBall("Holder", {0, 2, 0}, {0, 0, 0}, false);
  engine::LogCapture log;
  // The casts give each null a definite type. For AddParticles this picks the pool overload, as a
  // bare nullptr would also fit the callable one.
  holder.recorder->AddToggleMr(static_cast<engine::Renderer*>(nullptr), false);
  holder.recorder->AddToggleGo(static_cast<engine::SceneObject*>(nullptr), true);
  holder.recorder->AddParticles(ParticleEffectSource{}, Vec3(0), Quat(1, 0, 0, 0), Vec3(1),
                                nullptr);
  holder.recorder->AddParticles(static_cast<ObjectPool::FxPool*>(nullptr), Vec3(0),
                                Quat(1, 0, 0, 0), Vec3(1), nullptr);
  holder.recorder->AddDecal(nullptr, Vec3(0), Quat(1, 0, 0, 0), Vec3(1), nullptr);
  // The play callback is the one that must be there; a catch-up alone is refused.
  holder.recorder->AddEventData({}, [] {});
  ReplayManager::AddObjectToHideOnReplay(nullptr);
  // Seven bad calls, one warning each: the mesh and object toggles, two for particles, then the
  // decal, the event and the object to hide.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "ignored"), 7);
  EXPECT_TRUE(holder.recorder->mrData().empty());
  EXPECT_TRUE(holder.recorder->goData().empty());
  EXPECT_TRUE(holder.recorder->particlesData().empty());
  EXPECT_TRUE(holder.recorder->decalData().empty());
  EXPECT_TRUE(holder.recorder->eventData().empty());
  EXPECT_TRUE(ReplayManager::objectsToHideOnReplay().empty());

  // A second PlayReplay while one plays would take the replayed state for the live one.
  Steps(20);
  ReplayManager::StartRecordingReplay();
  Steps(2);
  ReplayManager::PlayReplay();
  const int idx = ReplayManager::ReplayFrameIdx();
  ReplayManager::PlayReplay();
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "PlayReplay while a replay is playing"), 1);
  // The refused call must not rewind again or move the replay on from step 5.
  EXPECT_EQ(ReplayManager::ReplayFrameIdx(), idx);
}

// Checks the stored record only; no replay is played here.
TEST_F(ReplayTest, DecalsAreRecordedWithTheirStepTemplateAndPlace) {
  Prop holder = MakeBall("Holder", {0, 2, 0}, {0, 0, 0}, false);
  engine::Scene templates;
  templates.SetDormant(true);
  auto hole = std::make_shared<engine::Prefab>(templates.CreateObject("BulletHole"));
  engine::SceneObject* wall = engine::CreateObject("Wall");
  StepTo(7);
  holder.recorder->AddDecal(hole, {0, 1, 0}, Quat(1, 0, 0, 0), Vec3(0.5f), wall);
  ASSERT_EQ(holder.recorder->decalData().size(), 1u);
  const DecalData& record = holder.recorder->decalData()[0];
  EXPECT_EQ(record.frameIdx, 7);
  // Compares the shared pointers, so the record has to hold this very prefab, not an equal copy of
  // it.
  EXPECT_EQ(record.decal, hole);
  EXPECT_EQ(record.parent.get(), wall);
  EXPECT_EQ(record.position, Vec3(0, 1, 0));
  EXPECT_EQ(record.scale, Vec3(0.5f));
}

}  // namespace
