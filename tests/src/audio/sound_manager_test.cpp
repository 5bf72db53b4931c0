// The sound manager on the null backend: its pool, variant cycling, the sound and music switches,
// music that is not restarted, and the mixer states.
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "src/audio/sound_names.h"
#include "src/game/player_data.h"
#include "tests/src/audio/audio_fixture.h"

#include <set>

using namespace trickshot;

namespace {

// Drives the sound manager through its static calls and checks the results on its pooled players,
// its single music source and its mixer. The audio fixture is set up first, then the manager is
// fetched, and Frames moves time on so that clips end, players free themselves and mixer
// transitions advance. Effects take a player from the pool, while music has a source of its own
// and a remembered track name. A derived fixture adds readings of the mixer's effective values and
// of the backend's voices.
class SoundManagerTest : public trickshot::testing::AudioFixture {
 protected:
  SoundManager* m = nullptr;
  void SetUp() override {
    AudioFixture::SetUp();
    m = SoundManager::Instance();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use m without
    // checking it.
    ASSERT_NE(m, nullptr);
  }
  // Three silent variants of different lengths, so tests can tell which one plays.
  static AudioData ThreeVariants() {
    AudioData d;
    d.clipName = "Triple";
    for (int i = 1; i <= 3; ++i)
      d.clip.push_back(engine::AudioClip::FromSamples("v" + std::to_string(i), 1000, 1, std::vector<int16_t>(size_t(100 * i))));
    return d;
  }
  // Finds a variant by comparing asset pointers; -1 means the clip is not in the list.
  static int IndexOf(const AudioData& d, const engine::AssetPtr<engine::AudioClip>& clip) {
    for (size_t i = 0; i < d.clip.size(); ++i)
      if (d.clip[i] == clip) return int(i);
    return -1;
  }
  engine::AudioSource* Music() { return m->musicSource.get(); }
};

TEST_F(SoundManagerTest, StartsWithTenFreePlayersUnderTheManager) {
  ASSERT_EQ(m->audioSources.size(), size_t(SoundManager::kInitialPlayers));
  for (auto& p : m->audioSources) {
    ASSERT_TRUE(p);
    // The active flag marks a player as busy, so an idle pool consists of inactive objects.
    EXPECT_FALSE(p->sceneObject().activeSelf());
    EXPECT_EQ(p->transform().parent(), &m->transform());
    EXPECT_NE(p->sceneObject().GetComponent<engine::AudioSource>(), nullptr);
  }
  EXPECT_EQ(m->sceneObject().name(), "SoundManager");
}

TEST_F(SoundManagerTest, ElevenSoundsAtOnceGrowThePoolByOne) {
  std::set<AudioSourceCtrl*> players;
  // No frame runs between the calls, so no player can finish and be reused. The set drops
  // duplicates, so a size of 11 means 11 distinct results; null would count as one of them and is
  // ruled out separately.
  for (int i = 0; i < 11; ++i) players.insert(SoundManager::PlaySound(SoundNames::Ricochet));
  EXPECT_EQ(players.size(), 11u);
  EXPECT_FALSE(players.count(nullptr));
  EXPECT_EQ(m->audioSources.size(), 11u);
  EXPECT_EQ(BusyPlayers(*m), 11);
  for (AudioSourceCtrl* p : players) EXPECT_TRUE(p->IsPlaying());
}

TEST_F(SoundManagerTest, APlayerReturnsItselfWhenItsClipEndsAndIsReused) {
  AudioSourceCtrl* tap = SoundManager::PlaySound(SoundNames::ButtonTap, engine::Vec3(1, 2, 3));
  ASSERT_NE(tap, nullptr);
  EXPECT_EQ(tap->sceneObject().name(), "ButtonTap");
  EXPECT_EQ(tap->transform().position(), engine::Vec3(1, 2, 3));
  EXPECT_TRUE(tap->sceneObject().activeSelf());
  float length = tap->source()->clip->length();
  // The division is cut to whole 0.02 s frames, and the extra two cover the lost fraction and the
  // frame in which the player notices the end. A 0.05 s clip gives 2 + 2 = 4 frames, or 0.08 s.
  Frames(int(length / 0.02f) + 2);
  EXPECT_FALSE(tap->sceneObject().activeSelf()) << "still busy after its " << length << " s clip";
  EXPECT_EQ(BusyPlayers(*m), 0);
  EXPECT_EQ(SoundManager::PlaySound(SoundNames::Aim), tap);  // the first free player again
  EXPECT_EQ(m->audioSources.size(), size_t(SoundManager::kInitialPlayers));
}

TEST_F(SoundManagerTest, LoopingSoundsPlayUntilStopped) {
  AudioSourceCtrl* radio = SoundManager::PlayLooping(SoundNames::RadioStatic);
  ASSERT_NE(radio, nullptr);
  EXPECT_TRUE(radio->source()->loop);
  Frames(100);  // 2 s, well past the clip's length
  EXPECT_TRUE(radio->IsPlaying());
  radio->StopSound();
  EXPECT_FALSE(radio->sceneObject().activeSelf());
  EXPECT_TRUE(radio->IsDonePlaying());
}

TEST_F(SoundManagerTest, VolumeAndPitchFollowTheDataAndTheArguments) {
  AudioSourceCtrl* smash = SoundManager::PlaySound(SoundNames::DynamicSmash, engine::Vec3(0), 0.3f);
  ASSERT_NE(smash, nullptr);
  EXPECT_FLOAT_EQ(smash->source()->volume, 0.3f);
  EXPECT_FLOAT_EQ(smash->GetClipVolume(), 1);
  // SetVolume replaces the earlier volume argument instead of scaling it: the source goes to 0.5,
  // not 0.3 * 0.5 = 0.15.
  smash->SetVolume(0.5f);
  EXPECT_FLOAT_EQ(smash->source()->volume, 0.5f);
  EXPECT_FLOAT_EQ(smash->source()->pitch, 1);  // pitch argument 0 plays at the low end of (1, 1)

  // The fuse's ticking: pitch argument 1 / fuse time over the range (0, 2).
  struct Case {
    float argument, pitch;
  };
  // The argument interpolates across the range, so 0.5 gives 0 + 0.5 * 2 = 1. An argument of 3 is
  // held at the top, 2, and 0 gives the normal pitch 1 rather than a pitch of 0.
  for (Case c : {Case{0.5f, 1.0f}, Case{1.0f / 1.5f, 2.0f / 1.5f}, Case{1.0f, 2.0f}, Case{3.0f, 2.0f}, Case{0.0f, 1.0f}}) {
    AudioSourceCtrl* timer = SoundManager::PlaySound(SoundNames::GrenadeTimer, engine::Vec3(0), 1, c.argument);
    ASSERT_NE(timer, nullptr);
    EXPECT_NEAR(timer->source()->pitch, c.pitch, 1e-5f) << "argument " << c.argument;
  }
}

TEST_F(SoundManagerTest, EffectsGoToTheEffectsGroupAndMusicToTheMusicGroup) {
  AudioSourceCtrl* shot = SoundManager::PlaySound(SoundNames::PistolShot);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->source()->outputMixer, m->mixer);
  EXPECT_EQ(shot->source()->outputGroup, "SFX");
  SoundManager::PlayMusic(MusicNames::MainTrack);
  EXPECT_EQ(Music()->outputGroup, "Music");
  EXPECT_TRUE(Music()->loop);
}

TEST_F(SoundManagerTest, InOrderCyclingPlaysTheVariantsInTurn) {
  AudioData d = ThreeVariants();
  std::vector<int> order;
  // The position in the cycle is kept in the AudioData itself, so the same object must be passed
  // each time; a fresh copy would begin its own cycle.
  for (int i = 0; i < 5; ++i) order.push_back(IndexOf(d, SoundManager::GetClipFromCycle(d, ClipCycleMode::InOrder)));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0, 1}));
}

TEST_F(SoundManagerTest, RandomCyclingNeverRepeatsAVariantTwiceInARow) {
  AudioData d = ThreeVariants();
  std::set<int> seen;
  // Starting at -1 also makes the first draw fail if the clip is not one of the variants, because
  // IndexOf would then return -1 too.
  int previous = -1;
  // Three hundred draws make it practically certain that all three variants turn up.
  for (int i = 0; i < 300; ++i) {
    int now = IndexOf(d, SoundManager::GetClipFromCycle(d, ClipCycleMode::Random));
    ASSERT_NE(now, previous) << "draw " << i;
    seen.insert(now);
    previous = now;
  }
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(SoundManagerTest, CyclingWithFewerThanTwoVariants) {
  AudioData one = ThreeVariants();
  one.clip.resize(1);
  // An index left over from a longer list is out of range here; the call must return the only clip
  // and bring the index back to 0.
  one.lastPlayedClipIdx = 5;
  EXPECT_EQ(SoundManager::GetClipFromCycle(one, ClipCycleMode::InOrder), one.clip[0]);
  EXPECT_EQ(one.lastPlayedClipIdx, 0);
  AudioData none;
  EXPECT_EQ(SoundManager::GetClipFromCycle(none, ClipCycleMode::Random), nullptr);
}

TEST_F(SoundManagerTest, DominoesPlayTheirScaleInOrder) {
  AudioData* domino = m->GetClipData(SoundNames::Domino);
  ASSERT_NE(domino, nullptr);
  ASSERT_EQ(domino->clip.size(), 5u);
  std::vector<std::string> played;
  // Six plays over five clips show the wrap from the last note back to the first.
  for (int i = 0; i < 6; ++i) {
    AudioSourceCtrl* p = SoundManager::PlaySound(SoundNames::Domino, engine::Vec3(0), 1, 0, ClipCycleMode::InOrder);
    ASSERT_NE(p, nullptr);
    played.push_back(p->source()->clip->path());
  }
  EXPECT_EQ(played, (std::vector<std::string>{"Audio/Sounds/Domino_1", "Audio/Sounds/Domino_2", "Audio/Sounds/Domino_3",
                                              "Audio/Sounds/Domino_4", "Audio/Sounds/Domino_5", "Audio/Sounds/Domino_1"}));
}

TEST_F(SoundManagerTest, NamesMatchIgnoringCaseAndUnknownNamesWarnAndPlayNothing) {
  EXPECT_NE(SoundManager::PlaySound("pistolSHOT"), nullptr);
  engine::LogCapture log;
  EXPECT_EQ(SoundManager::PlaySound("Kazoo"), nullptr);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "No clipData with name Kazoo"), 1);
  SoundManager::PlayMusic("Polka");
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "No musicData with name Polka"), 1);
  EXPECT_FALSE(Music()->isPlaying());
  // The one busy player is from the oddly cased pistol shot; the unknown names took none from the
  // pool.
  EXPECT_EQ(BusyPlayers(*m), 1);
}

TEST_F(SoundManagerTest, AnEntryWithoutClipsStartsAPlayerThatFreesItselfNextFrame) {
  m->clipData.push_back(AudioData{"Hollow", {}, 1, 0, {1, 1}, "", -1});
  // A non-null player does not promise a clip: with an empty list the source's clip stays null, so
  // callers must check before reading it.
  AudioSourceCtrl* p = SoundManager::PlaySound("Hollow");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->source()->clip, nullptr);
  Frames(1);
  EXPECT_FALSE(p->sceneObject().activeSelf());
}

TEST_F(SoundManagerTest, TheSoundSwitchGatesEffectsButNotMusic) {
  PlayerData::SetSoundEnabled(false);
  // A switched-off sound returns null and takes no player, so callers must be ready for null even
  // with a valid name.
  EXPECT_EQ(SoundManager::PlaySound(SoundNames::PistolShot), nullptr);
  EXPECT_EQ(SoundManager::PlayLooping(SoundNames::RadioNews), nullptr);
  EXPECT_EQ(BusyPlayers(*m), 0);
  SoundManager::PlayMusic(MusicNames::MainTrack);
  EXPECT_TRUE(Music()->isPlaying());
  PlayerData::SetSoundEnabled(true);
  EXPECT_NE(SoundManager::PlaySound(SoundNames::PistolShot), nullptr);
}

TEST_F(SoundManagerTest, TheMusicSwitchGatesMusicButNotEffects) {
  PlayerData::SetMusicEnabled(false);
  SoundManager::PlayMusic(MusicNames::BossTrack);
  EXPECT_FALSE(Music()->isPlaying());
  // A refused track must not be remembered, or the request after the switch comes back on would
  // look like a repeat and be skipped.
  EXPECT_EQ(m->currentMusicData, "");
  EXPECT_NE(SoundManager::PlaySound(SoundNames::PistolShot), nullptr);
  PlayerData::SetMusicEnabled(true);
  SoundManager::PlayMusic(MusicNames::BossTrack);
  EXPECT_TRUE(Music()->isPlaying());
  EXPECT_EQ(m->currentMusicData, "BossTrack");
}

TEST_F(SoundManagerTest, TheSameTrackIsNotRestartedUntilStopped) {
  SoundManager::PlayMusic(MusicNames::MainTrack);
  Frames(50);
  float playedFor = Music()->time();
  // Fifty frames of 0.02 s make 1 s; the tolerance allows about two frames either way.
  EXPECT_NEAR(playedFor, 1.0f, 0.05f);
  SoundManager::PlayMusic("maintrack");  // the same track, asked for again
  EXPECT_FLOAT_EQ(Music()->time(), playedFor);
  SoundManager::StopMusic();
  EXPECT_FALSE(Music()->isPlaying());
  // Clearing the remembered name is what lets the same track start again, from time 0.
  EXPECT_EQ(m->currentMusicData, "");
  SoundManager::PlayMusic(MusicNames::MainTrack);
  EXPECT_TRUE(Music()->isPlaying());
  EXPECT_FLOAT_EQ(Music()->time(), 0);
  SoundManager::PlayMusic(MusicNames::BossTrack);  // another track replaces it
  EXPECT_EQ(Music()->clip->path(), "Audio/Music/BossTrack_1");
}

TEST_F(SoundManagerTest, PausingHoldsTheMusicAndThePublisherMutesIt) {
  SoundManager::PlayMusic(MusicNames::MainTrack);
  SoundManager::TogglePauseMusic(true);
  EXPECT_TRUE(Music()->isPaused());
  // The position is sampled only after ten paused frames, so the next ten compare two moments that
  // both lie well inside the pause.
  Frames(10);
  float held = Music()->time();
  Frames(10);
  EXPECT_FLOAT_EQ(Music()->time(), held);
  SoundManager::TogglePauseMusic(false);
  EXPECT_TRUE(Music()->isPlaying());

  SoundManager::pauseGameMusic(true);  // e.g. an advert opens
  EXPECT_TRUE(Music()->mute);
  EXPECT_TRUE(Music()->isPlaying());  // muted, not paused
  SoundManager::pauseGameMusic(false);
  EXPECT_FALSE(Music()->mute);
}

class MixerStatesTest : public SoundManagerTest {
 protected:
  float MusicCutOff() { return m->mixer->EffectiveLowpassHz(m->mixer->FindGroup("Music")); }
  float MusicGain() { return m->mixer->EffectiveGain(m->mixer->FindGroup("Music")); }
  float EffectsCutOff() { return m->mixer->EffectiveLowpassHz(m->mixer->FindGroup("SFX")); }
  // The cut-offs the backend was last told for each of its voices.
  std::multiset<float> VoiceCutOffs() {
    // A multiset keeps equal cut-offs from different voices, so the test can count how many voices
    // share a value.
    std::multiset<float> out;
    // Voices are found by probing ids from 1 to 4095 and skipping those without parameters; a
    // voice with a higher id would not be seen.
    for (engine::AudioVoiceId id = 1; id < 4096; ++id)
      if (const engine::VoiceParams* p = backend->Params(id)) out.insert(p->lowpassCutoffHz);
    return out;
  }
};

TEST_F(MixerStatesTest, LowPassCutsTheMusicOverHalfASecondOfRealTimeEvenWhilePaused) {
  EXPECT_EQ(SoundManager::currentState, MixerState::Default);
  EXPECT_FLOAT_EQ(MusicCutOff(), 22000);
  SoundManager::PlayMusic(MusicNames::MainTrack);
  // The radio supplies an effects voice that sounds beside the music, for comparison once the
  // filter is on.
  ASSERT_NE(SoundManager::PlayLooping(SoundNames::RadioNews), nullptr);
  // With the time scale at 0, a transition driven by scaled time would never move.
  engine::Time::SetTimeScale(0);  // the pause menu
  SoundManager::SetSnapshot(MixerState::LowPass);
  EXPECT_EQ(m->mixer->currentSnapshot(), "MusicLowpass");
  // Twelve frames are 0.24 s, part of the way through; the later fourteen bring the total to 0.52
  // s, just past the half second.
  Frames(12, 0.02f);  // 0.24 s
  EXPECT_GT(MusicCutOff(), 800);
  EXPECT_LT(MusicCutOff(), 22000);
  Frames(14, 0.02f);  // past 0.5 s
  EXPECT_FLOAT_EQ(MusicCutOff(), 800);
  EXPECT_FLOAT_EQ(EffectsCutOff(), 22000);
  EXPECT_FLOAT_EQ(MusicGain(), 1);
  // The voices hear it: the music's filtered, the radio's not.
  std::multiset<float> cutOffs = VoiceCutOffs();
  EXPECT_EQ(cutOffs.count(800.0f), 1u);
  EXPECT_GE(cutOffs.count(22000.0f), 1u);
  // The time scale is global, so it is put back to 1 for whatever runs next.
  engine::Time::SetTimeScale(1);
}

TEST_F(MixerStatesTest, AskingForTheCurrentStateAgainStartsNoNewTransition) {
  SoundManager::SetSnapshot(MixerState::LowPass);
  Frames(15, 0.02f);  // 0.3 s in
  float partWay = MusicCutOff();
  SoundManager::SetSnapshot(MixerState::LowPass);  // the game manager asks every frame
  EXPECT_FLOAT_EQ(MusicCutOff(), partWay);
  // A restart at 0.3 s would last until 0.8 s, so the cut-off would still be above 800 here.
  Frames(11, 0.02f);  // 0.52 s since the first request: done, not restarted
  EXPECT_FLOAT_EQ(MusicCutOff(), 800);
}

TEST_F(MixerStatesTest, MuteMusicSilencesTheMusicAndDefaultClearsEverything) {
  // The duration is read through a replaceable function; at 0.2 s, eleven frames (0.22 s) are
  // enough to finish each transition.
  SoundManager::lowpassTransitionDuration = [] { return 0.2f; };
  SoundManager::PlayMusic(MusicNames::MainTrack);
  SoundManager::SetSnapshot(MixerState::MuteMusic);
  EXPECT_EQ(SoundManager::currentState, MixerState::MuteMusic);
  Frames(11, 0.02f);
  EXPECT_FLOAT_EQ(MusicGain(), 0);
  EXPECT_TRUE(Music()->isPlaying());  // silent, not stopped
  SoundManager::SetSnapshot(MixerState::Default);
  Frames(11, 0.02f);
  EXPECT_FLOAT_EQ(MusicGain(), 1);
  EXPECT_FLOAT_EQ(MusicCutOff(), 22000);
  EXPECT_EQ(m->mixer->currentSnapshot(), "Clear");
}

TEST_F(MixerStatesTest, StatesOutsideTheThreeAreIgnored) {
  SoundManager::SetSnapshot(static_cast<MixerState>(7));
  EXPECT_EQ(SoundManager::currentState, MixerState::Default);
  // The snapshot is checked as well as the state because the two must stay in step: an ignored
  // request changes neither.
  EXPECT_EQ(m->mixer->currentSnapshot(), "Clear");
}

}  // namespace
