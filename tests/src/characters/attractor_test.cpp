// Radios on a small fixture level (with the generated sounds over the null audio backend):
// characters in range walk to different interaction points and back to their routes, the play
// modes, breaking for good, the bullet rules, a character's own switch-off, and the news loops.
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "src/audio/audio_source_ctrl.h"
#include "src/audio/sound_manager.h"
#include "src/characters/attractor_controller.h"
#include "src/characters/character.h"
#include "src/foundation/object_pool.h"
#include "src/objects/button_controller.h"
#include "src/replay/replay_controller.h"
#include "src/replay/replay_manager.h"
#include "tests/src/fixture_level.h"

#include <gtest/gtest.h>

#include <map>

using namespace trickshot;
using engine::Vec3;
using PlayMode = AttractorController::PlayMode;

namespace {

class AttractorTest : public trickshot::fixtures::FixtureLevelTest {
 protected:
  void SetUp() override {
    FixtureLevelTest::SetUp();
    engine.AddSystem<engine::AudioSystem>(std::make_unique<engine::NullAudioBackend>());
    ASSERT_NE(SoundManager::Instance(), nullptr);
    ASSERT_NE(ObjectPool::Instance(), nullptr);
  }
  void TearDown() override {
    AttractorController::StopAllLoopingSounds();
    FixtureLevelTest::TearDown();
  }
  // A radio of model `mesh` with interaction points at these offsets.
  AttractorController& Radio(const std::string& mesh, const Vec3& at, std::vector<Vec3> points, bool startActive) {
    BaseObject* prop = Prop(ObjectType::Attractor, mesh, at, 180);
    AttractorController& radio = *prop->attractorCtrl;
    for (const Vec3& p : points) radio.interactionPoints.push_back({p});
    radio.startActive = startActive;
    return radio;
  }
  // An enemy standing at `at`, or walking `route` when it has two points or more.
  Character& Enemy(const Vec3& at, std::vector<Waypoint> route = {}) {
    Character& c = *Prop(ObjectType::Character, "Enemy", at, 180)->characterObj;
    c.waypoints = route.empty() ? std::vector<Waypoint>{{.position = at}} : std::move(route);
    return c;
  }
  static Vec3 Flat(const Vec3& v) { return {v.x, 0, v.z}; }
  static Vec3 Where(const Character& c) { return Flat(c.rb->position()); }
  // Runs until `done` holds, at most `frames` frames; returns whether it held.
  template <class F>
  bool RunUntil(F done, int frames) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      Run(1);
    }
    return done();
  }
  static int NewsPlaying() {
    int playing = 0;
    for (auto& h : AttractorController::loopingSounds())
      if (h && h->IsPlaying()) ++playing;
    return playing;
  }
};

TEST_F(AttractorTest, CharactersInRangeTakeDifferentPointsAThirdSharesTheNearestAndSwitchingOffSendsThemBack) {
  AttractorController& radio = Radio("Radio", {0, 0, 8}, {{-1, 0, -1}, {1, 0, -1}}, true);
  Character& left = Enemy({-3, 0, 7});
  // A walker on a back-and-forth route takes it up again where it left it.
  Character& right = Enemy({3, 0, 5}, {{.position = {3, 0, 5}, .walkToNextDuration = 2}, {.position = {3, 0, 9}, .walkToNextDuration = 2}});
  right.waypointMode = Character::WaypointMode::PingPong;
  Character& third = Enemy({-2, 0, 4.6f});
  Character& farAway = Enemy({0, 0, -6});  // outside the radio's sphere: stays where it is
  Run(1);
  ASSERT_TRUE(radio.TriggerActive());

  ASSERT_TRUE(RunUntil([&] { return !left.isOnWaypoints && !right.isOnWaypoints && !third.isOnWaypoints; }, 10));
  const Vec3 rightLeftAt = right.returnPosition;
  EXPECT_NEAR(rightLeftAt.x, 3, 0.01f);
  ASSERT_TRUE(RunUntil([&] {
    return glm::distance(Where(left), {-1, 0, 7}) < 0.1f && glm::distance(Where(right), {1, 0, 7}) < 0.1f &&
           glm::distance(Where(third), {-1, 0, 7}) < 0.1f;
  }, 150)) << "left at " << Where(left).x << ", " << Where(left).z << "; right at " << Where(right).x << ", "
           << Where(right).z << "; third at " << Where(third).x << ", " << Where(third).z;
  EXPECT_FALSE(radio.interactionPoints[0].isFree);
  EXPECT_FALSE(radio.interactionPoints[1].isFree);
  EXPECT_TRUE(farAway.isOnWaypoints);
  EXPECT_LT(glm::distance(Where(farAway), {0, 0, -6}), 1e-3f);
  // Standing at the radio they face it.
  const Vec3 facing = left.rb->rotation() * Vec3(0, 0, 1);
  EXPECT_GT(glm::dot(glm::normalize(Flat(facing)), glm::normalize(Vec3(1, 0, 1))), 0.95f);

  // Switched off (a Toggle radio and a button's action): every point is free and all go back.
  radio.OnActionFromButton();
  EXPECT_FALSE(radio.TriggerActive());
  EXPECT_TRUE(radio.interactionPoints[0].isFree && radio.interactionPoints[1].isFree);
  ASSERT_TRUE(RunUntil([&] { return left.isOnWaypoints && right.isOnWaypoints && third.isOnWaypoints; }, 200));
  EXPECT_LT(glm::distance(Where(left), {-3, 0, 7}), 0.02f);
  EXPECT_LT(glm::distance(Where(third), {-2, 0, 4.6f}), 0.02f);
  EXPECT_LT(glm::distance(Where(right), rightLeftAt), 0.12f);
  // The walker carries on along its route from there.
  Run(25);
  EXPECT_NEAR(Where(right).x, 3, 1e-3f);
  EXPECT_GT(glm::distance(Where(right), rightLeftAt), 0.5f);
}

TEST_F(AttractorTest, ASyncingWalkerRejoinsWhereItsRoutesClockHasGotToAnotherWhereItLeft) {
  for (const bool syncing : {true, false}) {
    SCOPED_TRACE(syncing ? "syncing" : "not syncing");
    // Two walkers on the same clock: one passes the radio, its twin walks far from it.
    auto route = [](float z) {
      return std::vector<Waypoint>{{.position = {-2, 0, z}, .walkToNextDuration = 2}, {.position = {2, 0, z}, .walkToNextDuration = 2}};
    };
    AttractorController& radio = Radio("Radio", {0, 0, 9}, {{0, 0, -1}}, true);
    Character& lured = Enemy({-2, 0, 6}, route(6));
    Character& twin = Enemy({-2, 0, -6}, route(-6));
    for (Character* c : {&lured, &twin}) {
      c->waypointMode = Character::WaypointMode::PingPong;
      c->waypointSyncing = syncing;
    }
    ASSERT_TRUE(RunUntil([&] { return glm::distance(Where(lured), {0, 0, 8}) < 0.1f; }, 150));
    Run(50);
    radio.OnActionFromButton();
    ASSERT_TRUE(RunUntil([&] { return lured.isOnWaypoints; }, 400));
    Run(2);
    const float gap = std::abs(Where(lured).x - Where(twin).x);
    if (syncing) EXPECT_LT(gap, 0.15f) << "back in step with the route's clock";
    else EXPECT_GT(gap, 0.5f) << "it resumed its own walk where it had left it";
    TearDown();
    SetUp();
  }
}

TEST_F(AttractorTest, ACharacterStandingLongEnoughSwitchesATimedRadioOffAndIsNotLuredBackByIt) {
  struct Case {
    bool permanent;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.permanent ? "permanent" : "not permanent");
    AttractorController& tv = Radio("TV", {0, 0, 8}, {{0, 0, -1.5f}}, true);
    ASSERT_TRUE(tv.CharacterCanDeactivate()) << "the shipped TV lets characters switch it off";
    tv.characterDeactivatesDuration = 1;
    tv.enableForXSecDuration = 30;
    tv.characterDeactivateIsPermanent = c.permanent;
    Character& viewer = Enemy({-2.5f, 0, 6.5f});
    ASSERT_TRUE(RunUntil([&] { return glm::distance(Where(viewer), {0, 0, 6.5f}) < 0.1f; }, 150));
    Run(2);
    EXPECT_TRUE(viewer.isDisablingTargetAttractor);
    Run(38);
    EXPECT_TRUE(tv.TriggerActive()) << "not before it has stood there a second";
    ASSERT_TRUE(RunUntil([&] { return !tv.TriggerActive(); }, 20));
    EXPECT_EQ(tv.PermanentlyDisabled(), c.permanent);
    ASSERT_TRUE(RunUntil([&] { return viewer.isOnWaypoints; }, 150));
    EXPECT_LT(glm::distance(Where(viewer), {-2.5f, 0, 6.5f}), 0.02f);
    tv.EnableTrigger();
    EXPECT_EQ(tv.TriggerActive(), !c.permanent) << "a broken one never comes on again";
    TearDown();
    SetUp();
  }
}

TEST_F(AttractorTest, PlayModesAnswerButtonsAsTheirModeSays) {
  // Toggle switches on and off; OnForever stays on; EnableForXSeconds goes off by itself after its
  // time, and a press while it is on gives it its full time again.
  AttractorController& radio = Radio("Radio", {-3, 0, 8}, {{0, 0, -1}}, false);
  AttractorController& boombox = Radio("Boombox", {0, 0, 8}, {{0, 0, -1}}, false);
  AttractorController& tv = Radio("TV", {3, 0, 8}, {{0, 0, -1}}, false);
  Run(1);
  ASSERT_EQ(radio.SelectedPlayMode(), PlayMode::Toggle);
  ASSERT_EQ(boombox.SelectedPlayMode(), PlayMode::OnForever);
  ASSERT_EQ(tv.SelectedPlayMode(), PlayMode::EnableForXSeconds);
  for (AttractorController* a : {&radio, &boombox, &tv}) EXPECT_FALSE(a->TriggerActive()) << "none starts on";
  tv.enableForXSecDuration = 1;
  for (AttractorController* a : {&radio, &boombox, &tv}) a->GetComponent<BaseObject>()->OnActionFromButton();
  for (AttractorController* a : {&radio, &boombox, &tv}) EXPECT_TRUE(a->TriggerActive());
  Run(30);  // 0.6 s
  tv.GetComponent<BaseObject>()->OnActionFromButton();
  for (AttractorController* a : {&radio, &boombox}) a->GetComponent<BaseObject>()->OnActionFromButton();
  EXPECT_FALSE(radio.TriggerActive());
  EXPECT_TRUE(boombox.TriggerActive()) << "OnForever ignores a second press";
  Run(45);  // 0.9 s after the second press, 1.5 s after the first
  EXPECT_TRUE(tv.TriggerActive()) << "the second press started its time again";
  Run(10);
  EXPECT_FALSE(tv.TriggerActive()) << "it went off a second after the last press";
  EXPECT_TRUE(boombox.TriggerActive());
}

TEST_F(AttractorTest, BulletsFollowTheFirstRuleThatAppliesAndABrokenRadioNeverComesOnAgain) {
  AttractorController& radio = Radio("Radio", {-3, 0, 8}, {{0, 0, -1}}, false);     // bullets switch it on and off
  AttractorController& boombox = Radio("Boombox", {0, 0, 8}, {{0, 0, -1}}, false);  // bullets switch it on, then break it
  Run(1);
  BaseObject& radioProp = *radio.GetComponent<BaseObject>();
  BaseObject& boomboxProp = *boombox.GetComponent<BaseObject>();
  auto shoot = [](BaseObject& prop) { prop.HitByBullet(prop.transform().position(), {0, 0, -1}, {0, 0, 1}, BulletType::Bullet); };
  shoot(radioProp);
  EXPECT_TRUE(radio.TriggerActive());
  shoot(radioProp);
  EXPECT_FALSE(radio.TriggerActive());
  EXPECT_FALSE(radio.PermanentlyDisabled());

  shoot(boomboxProp);
  EXPECT_TRUE(boombox.TriggerActive());
  const size_t smokeBefore = boombox.replayCtrl->particlesData().size();
  shoot(boomboxProp);  // breaking comes before switching off
  EXPECT_TRUE(boombox.PermanentlyDisabled());
  EXPECT_FALSE(boombox.TriggerActive()) << "a broken radio is off, whatever its mode";
  EXPECT_EQ(boombox.replayCtrl->particlesData().size(), smokeBefore + 1) << "the smoke is recorded for the replay";
  ASSERT_FALSE(boomboxProp.meshObjects.empty());
  EXPECT_EQ(boomboxProp.meshObjects[0]->GetMesh()->name, "BoomboxBrokenBody");
  for (int i = 0; i < 3; ++i) {
    shoot(boomboxProp);
    boomboxProp.OnActionFromButton();
    boombox.EnableTrigger();
  }
  EXPECT_FALSE(boombox.TriggerActive()) << "nothing switches a broken radio on";
}

TEST_F(AttractorTest, BombsBreakARadioThatIsOnAndLeaveOneThatIsOff) {
  AttractorController& on = Radio("Radio", {-3, 0, 8}, {{0, 0, -1}}, true);
  AttractorController& off = Radio("Radio", {3, 0, 8}, {{0, 0, -1}}, false);
  Run(1);
  for (AttractorController* a : {&on, &off}) a->GetComponent<BaseObject>()->BombHit({0, 100, 0});
  EXPECT_TRUE(on.PermanentlyDisabled());
  EXPECT_FALSE(on.TriggerActive());
  EXPECT_FALSE(off.PermanentlyDisabled());
  off.OnActionFromButton();
  EXPECT_TRUE(off.TriggerActive());
}

TEST_F(AttractorTest, AnOnForeverRadioThatDoesNotStartOnStartsOffAndLuresNoOne) {
  AttractorController& boombox = Radio("Boombox", {0, 0, 8}, {{0, 0, -1}}, false);
  Character& enemy = Enemy({-2, 0, 7});
  Run(30);
  EXPECT_FALSE(boombox.TriggerActive());
  EXPECT_TRUE(enemy.isOnWaypoints);
  EXPECT_EQ(NewsPlaying(), 0);
  BaseObject& prop = *boombox.GetComponent<BaseObject>();
  prop.HitByBullet(prop.transform().position(), {0, 0, -1}, {0, 0, 1}, BulletType::Bullet);
  EXPECT_TRUE(boombox.TriggerActive());
  ASSERT_TRUE(RunUntil([&] { return glm::distance(Where(enemy), {0, 0, 7}) < 0.1f; }, 150));
}

TEST_F(AttractorTest, ARadioWithoutInteractionPointsSaysSoAndDrawsCharactersToItself) {
  AttractorController& radio = Radio("Radio", {0, 0, 8}, {}, true);
  Character& enemy = Enemy({-2.5f, 0, 8});
  engine::LogCapture log;
  Run(2);
  EXPECT_TRUE(log.Contains("FixtureLevel: Attractor_Radio: AttractorController has no interaction points"));
  EXPECT_FALSE(enemy.isOnWaypoints);
  EXPECT_LT(glm::distance(enemy.targetInteractionPoint, radio.transform().position()), 1e-4f);
  Run(100);
  EXPECT_FALSE(enemy.HasBeenHit()) << "standing inside the radio does it no harm";
}

TEST_F(AttractorTest, NewsLoopsPlayWhileOnAndStopTogether) {
  AttractorController& a = Radio("Radio", {-3, 0, 8}, {{0, 0, -1}}, true);
  AttractorController& b = Radio("Radio", {3, 0, 8}, {{0, 0, -1}}, true);
  Run(2);
  EXPECT_EQ(NewsPlaying(), 2);
  EXPECT_TRUE(a.notesFX && b.notesFX);
  a.OnActionFromButton();  // off
  Run(1);
  EXPECT_EQ(NewsPlaying(), 1);
  EXPECT_FALSE(a.notesFX);
  a.OnActionFromButton();  // on again
  Run(1);
  EXPECT_EQ(NewsPlaying(), 2);
  AudioSourceCtrl* player = b.loopingSound.get();
  ASSERT_NE(player, nullptr);
  AttractorController::StopAllLoopingSounds();
  EXPECT_EQ(NewsPlaying(), 0);
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_TRUE(AttractorController::loopingSounds().empty());
  // The stopped player went back to the sound pool; the radio no longer counts it as its own.
  Run(1);
  EXPECT_FALSE(b.loopingSound);
  b.OnActionFromButton();  // off: nothing of another sound is stopped
  EXPECT_FALSE(b.TriggerActive());
}

TEST_F(AttractorTest, EverySwitchIsRecordedWithACatchUpThatShowsTheStateBeforeIt) {
  AttractorController& radio = Radio("Radio", {0, 0, 8}, {{0, 0, -1}}, false);
  Run(2);
  ReplayController& recorder = *radio.replayCtrl;
  const size_t before = recorder.eventData().size();
  radio.OnActionFromButton();  // on
  Run(3);
  radio.OnActionFromButton();  // off
  ASSERT_EQ(recorder.eventData().size(), before + 2);
  const EventData& switchOn = recorder.eventData()[before];
  const EventData& switchOff = recorder.eventData()[before + 1];
  ASSERT_TRUE(switchOn.catchupCall && switchOff.catchupCall);
  EXPECT_LT(switchOn.frameIdx, switchOff.frameIdx);
  EXPECT_FALSE(radio.notesFX);
  switchOff.catchupCall();  // before the switch-off: notes shown
  EXPECT_TRUE(radio.notesFX);
  switchOn.catchupCall();  // before the switch-on: none
  EXPECT_FALSE(radio.notesFX);
  switchOn.eventCall();
  EXPECT_TRUE(radio.notesFX);
  EXPECT_EQ(NewsPlaying(), 0) << "the replay's calls show the notes only; no sound";
}

TEST_F(AttractorTest, AReplayShowsTheCharactersWhereTheyWereAndPlaysNoNews) {
  AttractorController& radio = Radio("Radio", {0, 0, 8}, {{-1, 0, -1}, {1, 0, -1}}, true);
  Character& left = Enemy({-3, 0, 7});
  Character& right = Enemy({3, 0, 7});
  ASSERT_TRUE(RunUntil([&] { return glm::distance(Where(left), {-1, 0, 7}) < 0.01f; }, 150));
  ReplayManager::StartRecordingReplay();
  // Where each stood at every recorded step (a step's record shows from the next one): beside
  // the radio, then on the way back once it has been switched off.
  std::map<int, std::pair<Vec3, Vec3>> recorded;
  auto record = [&] { recorded[ReplayManager::RecordingFrameIdx() + 1] = {Where(left), Where(right)}; };
  for (int i = 0; i < 50; ++i) {
    if (i == 20) radio.OnActionFromButton();  // off: they walk back
    Run(1);
    record();
  }
  ASSERT_TRUE(!left.isOnWaypoints && !right.isOnWaypoints) << "still on their way back";
  ASSERT_EQ(NewsPlaying(), 0);
  radio.OnActionFromButton();  // on again, news and all, as the replay starts
  ASSERT_EQ(NewsPlaying(), 1);

  ReplayManager::PlayReplay();
  ASSERT_TRUE(ReplayManager::isPlayingReplay());
  EXPECT_EQ(NewsPlaying(), 0) << "the replay stops the news";
  EXPECT_TRUE(AttractorController::loopingSounds().empty());
  int compared = 0;
  bool shownBesideTheRadio = false;
  float nearestToItsRoute = 1e9f;
  for (int i = 0; i < 2000 && !ReplayManager::replayFinished(); ++i) {
    Run(1);
    if (ReplayManager::replayFinished()) break;  // the live motion has taken over again
    auto it = recorded.find(ReplayManager::ReplayFrameIdx());
    if (it == recorded.end()) continue;
    ++compared;
    EXPECT_LT(glm::distance(Where(left), it->second.first), 0.01f) << "step " << it->first;
    EXPECT_LT(glm::distance(Where(right), it->second.second), 0.01f) << "step " << it->first;
    if (glm::distance(Where(left), {-1, 0, 7}) < 0.02f) shownBesideTheRadio = true;
    nearestToItsRoute = std::min(nearestToItsRoute, glm::distance(Where(left), {-3, 0, 7}));
    EXPECT_EQ(NewsPlaying(), 0);
  }
  EXPECT_TRUE(ReplayManager::replayFinished());
  EXPECT_GT(compared, 40);
  EXPECT_TRUE(shownBesideTheRadio);
  EXPECT_GT(nearestToItsRoute, 0.5f) << "shown on its way back, never put back on its route";
}

}  // namespace
