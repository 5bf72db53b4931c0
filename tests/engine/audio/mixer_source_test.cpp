/*
 * Checks the mixer's snapshot arithmetic and how a source's settings reach a backend voice. The
 * mixer tests step Update by hand. The source tests run whole engine frames over a
 * NullAudioBackend, whose voice parameters can be read back, so timing is exact and no sound
 * device is needed. Settings are changed first, then a frame is run, then the voice is inspected.
 * The last two tests cover an engine without an AudioSystem and one whose default backend finds no
 * device.
 */
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace engine;

namespace {

// Master above Music and SFX, with the game's three snapshots.
AssetPtr<AudioMixer> GameMixer() {
  auto m = std::make_shared<AudioMixer>();
  m->SetPath("Audio/Mixer");
  // Volumes are in decibels, where 0 dB is gain 1. A snapshot lists just the groups it changes, so
  // "Clear" with its empty list means the groups' own values.
  m->groups = {{"Master", "", 0, 22000}, {"Music", "Master", 0, 22000}, {"SFX", "Master", 0, 22000}};
  m->snapshots = {{"Clear", {}}, {"MusicLowpass", {{"Music", 0, 800}}}, {"NoMusic", {{"Music", -80, 22000}}}};
  m->exposedParameters = {{"MusicVolume", "Music", MixerParameterTarget::Volume}};
  m->startSnapshot = "Clear";
  return m;
}

TEST(AudioMixer, SnapshotsMoveVolumeInDecibelsAndCutOffInOctaves) {
  auto m = GameMixer();
  int music = m->FindGroup("Music"), sfx = m->FindGroup("SFX");
  ASSERT_TRUE(m->TransitionTo("MusicLowpass", 0.5f));
  EXPECT_TRUE(m->inTransition());
  m->Update(0.25f);
  // The geometric mean is about 4195 Hz; a fade linear in hertz would be at 11400 here.
  EXPECT_NEAR(m->EffectiveLowpassHz(music), std::sqrt(22000.0f * 800.0f), 1.0f);  // half way in octaves
  EXPECT_FLOAT_EQ(m->EffectiveLowpassHz(sfx), 22000);
  m->Update(0.25f);
  EXPECT_FLOAT_EQ(m->EffectiveLowpassHz(music), 800);
  EXPECT_FALSE(m->inTransition());

  // Asking again for the current snapshot starts nothing.
  EXPECT_TRUE(m->TransitionTo("MusicLowpass", 0.5f));
  EXPECT_FALSE(m->inTransition());

  // From where it is now to muted music: -40 dB half way, the filter opening up again.
  m->TransitionTo("NoMusic", 0.5f);
  m->Update(0.25f);
  EXPECT_NEAR(m->GroupVolumeDb(music), -40, 1e-3f);
  // Gain is 10^(dB / 20), so -40 dB is 0.01.
  EXPECT_NEAR(m->EffectiveGain(music), 0.01f, 1e-4f);
  EXPECT_NEAR(m->EffectiveLowpassHz(music), std::sqrt(22000.0f * 800.0f), 1.0f);
  // Only 0.25 s of the fade is left, so this long step must stop at the target and not run past
  // it.
  m->Update(1);
  EXPECT_FLOAT_EQ(m->EffectiveGain(music), 0);  // -80 dB is silence
  EXPECT_FLOAT_EQ(m->EffectiveGain(sfx), 1);
  // A duration of 0 applies at once, without an Update.
  m->TransitionTo("Clear", 0);
  EXPECT_FLOAT_EQ(m->EffectiveGain(music), 1);
}

TEST(AudioMixer, GroupsMultiplyDownTheTreeAndExposedParametersOverride) {
  auto m = GameMixer();
  // No snapshot here names Master, so this value holds through all of them.
  m->groups[0].volumeDb = -6;  // Master
  int music = m->FindGroup("Music");
  EXPECT_NEAR(m->EffectiveGain(music), std::pow(10.0f, -6.0f / 20), 1e-5f);
  ASSERT_TRUE(m->SetFloat("MusicVolume", -20));
  m->TransitionTo("NoMusic", 0);  // the exposed value wins over the snapshot
  // Gains multiply, so decibels add: -6 for Master and -20 for the exposed value make -26 dB, a
  // gain of about 0.05.
  EXPECT_NEAR(m->EffectiveGain(music), std::pow(10.0f, -26.0f / 20), 1e-5f);
  float value = 0;
  EXPECT_TRUE(m->GetFloat("MusicVolume", value));
  EXPECT_FLOAT_EQ(value, -20);
  m->ClearFloat("MusicVolume");
  // With the override gone, the -80 dB of "NoMusic" shows again; the snapshot stayed current
  // underneath.
  EXPECT_FLOAT_EQ(m->EffectiveGain(music), 0);

  LogCapture log;
  EXPECT_FALSE(m->TransitionTo("Nope", 1));
  EXPECT_FALSE(m->SetFloat("Nope2", 1));
  EXPECT_TRUE(log.Contains("Nope"));
  EXPECT_TRUE(log.Contains("Nope2"));
  // A refused name leaves the current snapshot as it was.
  EXPECT_EQ(m->currentSnapshot(), "NoMusic");
}

AssetPtr<AudioClip> Silence(float seconds, int rate = 1000) {
  // The samples are all zero because only the length matters: at 1000 Hz, 0.3 s is 300 frames.
  return AudioClip::FromSamples("Clip", rate, 1, std::vector<int16_t>(size_t(float(rate) * seconds), 0));
}

class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<NullAudioBackend>();
    // The pointer is taken before the move hands the backend to the system. The fixture does not
    // own it and may use it only while the engine lives.
    null = backend.get();
    system = &engine.AddSystem<AudioSystem>(std::move(backend));
    object = CreateObject("Player");
    source = object->AddComponent<AudioSource>();
    source->clip = Silence(1);
  }
  void Frames(int n, float seconds) {
    for (int i = 0; i < n; ++i) engine.RunFrame(seconds);
  }
  const VoiceParams& Voice() {
    const VoiceParams* p = null->Params(voiceOf());
    EXPECT_NE(p, nullptr);
    // A missing voice fails the expectation above, then the test goes on with default values
    // instead of reading through null.
    static VoiceParams none;
    return p ? *p : none;
  }
  // The voice the source plays on: the only one the backend has.
  AudioVoiceId voiceOf() {
    // Ids 1 to 99 are tried in order, and 0 stands for no voice. A test with several voices would
    // get the lowest id.
    for (AudioVoiceId id = 1; id < 100; ++id)
      if (null->Params(id)) return id;
    return 0;
  }
  Engine engine;
  NullAudioBackend* null = nullptr;
  AudioSystem* system = nullptr;
  SceneObject* object = nullptr;
  AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, PlayPauseStopAndTimeOnRealTime) {
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  Time::SetTimeScale(0);  // sound runs on real time
  Frames(1, 0.25f);
  EXPECT_NEAR(source->time(), 0.25f, 1e-5f);
  source->Pause();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(source->isPaused());
  // Half a second passes while paused, and the position must not move.
  Frames(2, 0.25f);
  EXPECT_NEAR(source->time(), 0.25f, 1e-5f);
  source->UnPause();
  Frames(1, 0.25f);
  EXPECT_NEAR(source->time(), 0.5f, 1e-5f);
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->time(), 0);
}

TEST_F(AudioSourceTest, EndsByItselfUnlessLoopingAndPitchSetsTheRate) {
  source->pitch = 2;
  source->Play();
  // Two frames at pitch 2 reach 2 * 0.2 * 2 = 0.8 s of the clip, just short of its end.
  Frames(2, 0.2f);
  EXPECT_TRUE(source->isPlaying());
  Frames(1, 0.2f);  // 0.6 s at double speed is past the 1 s clip
  EXPECT_FALSE(source->isPlaying());

  source->pitch = 1;
  source->loop = true;
  source->Play();
  Frames(5, 0.25f);
  EXPECT_TRUE(source->isPlaying());
  // Five frames make 1.25 s, which wraps around the 1 s clip to 0.25 s.
  EXPECT_NEAR(source->time(), 0.25f, 1e-4f);
}

TEST_F(AudioSourceTest, OneShotsPlayOverTheClipAndAreDroppedWhenDone) {
  source->PlayOneShot(Silence(0.3f), 0.5f);
  EXPECT_TRUE(source->isPlaying());  // the one-shot alone
  // One voice in all: PlayOneShot does not start the source's own clip.
  EXPECT_EQ(null->voiceCount(), 1u);
  // 0.5 s is longer than the 0.3 s one-shot, so its voice must be released without a call to Stop.
  Frames(2, 0.25f);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(null->voiceCount(), 0u);

  LogCapture log;
  source->PlayOneShot(nullptr);
  EXPECT_TRUE(log.Contains("without a clip"));
}

TEST_F(AudioSourceTest, GainFollowsVolumeMuteAndTheMixerGroup) {
  auto mixer = GameMixer();
  source->SetOutput(mixer, "Music");
  source->volume = 0.5f;
  source->loop = true;
  source->Play();
  // A frame has to run before the voice is read, so that the source's settings reach the backend.
  Frames(1, 0.1f);
  EXPECT_FLOAT_EQ(Voice().gain, 0.5f);
  EXPECT_FLOAT_EQ(Voice().lowpassCutoffHz, 22000);

  mixer->TransitionTo("MusicLowpass", 0.5f);
  Time::SetTimeScale(0);  // paused game: the transition still runs
  // Five frames of 0.1 s cover the whole 0.5 s transition.
  Frames(5, 0.1f);
  EXPECT_NEAR(Voice().lowpassCutoffHz, 800, 1);
  mixer->TransitionTo("NoMusic", 0.5f);
  Frames(5, 0.1f);
  EXPECT_FLOAT_EQ(Voice().gain, 0);
  // Brings the group back to full gain, so the silence checked next can come only from mute.
  mixer->TransitionTo("Clear", 0);
  source->mute = true;
  Frames(1, 0.1f);
  EXPECT_FLOAT_EQ(Voice().gain, 0);
  EXPECT_TRUE(source->isPlaying());  // muted sources keep playing

  LogCapture log;
  source->SetOutput(mixer, "Voices");
  EXPECT_TRUE(log.Contains("Voices"));
  // An unknown group clears the earlier "Music" routing instead of keeping it.
  EXPECT_TRUE(source->outputGroup.empty());
}

TEST_F(AudioSourceTest, SpatialBlendPlacesTheSoundRelativeToTheListener) {
  SceneObject* camera = CreateObject("Camera");
  camera->AddComponent<AudioListener>();
  camera->transform().SetPosition({10, 0, 0});
  camera->transform().SetEulerAngles({0, 90, 0});  // looking along +X
  object->transform().SetPosition({10, 0, 4});      // 4 m to the camera's left
  source->loop = true;
  source->spatialBlend = 1;
  source->Play();
  Frames(1, 0.1f);
  EXPECT_TRUE(Voice().positional);
  // Facing +X puts the listener's right at -Z, so 4 m along +Z becomes x = -4 with nothing in
  // front or behind.
  EXPECT_NEAR(Voice().position.x, -4, 1e-4f);
  EXPECT_NEAR(Voice().position.z, 0, 1e-4f);
  source->spatialBlend = 0.5f;
  Frames(1, 0.1f);
  // The blend scales the offset from the listener: half of -4 is -2.
  EXPECT_NEAR(Voice().position.x, -2, 1e-4f);
  source->spatialBlend = 0;
  Frames(1, 0.1f);
  EXPECT_FALSE(Voice().positional);
}

TEST_F(AudioSourceTest, SwitchingOffStopsAndNothingPlaysWithoutAClip) {
  source->loop = true;
  source->Play();
  object->SetActive(false);
  EXPECT_FALSE(source->isPlaying());
  object->SetActive(true);
  // Switching back on does not resume what switching off stopped.
  EXPECT_FALSE(source->isPlaying());
  source->playOnAwake = true;
  // The object is already active, so it has to go off and on again for playOnAwake to take effect.
  object->SetActive(false);
  object->SetActive(true);
  EXPECT_TRUE(source->isPlaying());

  source->clip = nullptr;
  // The source is still playing at this point, so Play without a clip must also leave the old
  // sound ended.
  source->Play();
  EXPECT_FALSE(source->isPlaying());
}

TEST(AudioSourceWithoutSystem, WarnsOnceAndPlaysNothing) {
  // No AudioSystem is added, so both Play calls find none, yet only one warning may appear.
  Engine engine;
  LogCapture log;
  auto* s = CreateObject("x")->AddComponent<AudioSource>();
  s->clip = Silence(1);
  s->Play();
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(log.Count("no AudioSystem"), 1);
}

}  // namespace

namespace {

TEST(AudioSystemDefault, FallsBackToTheNullBackendWithOneLogLine) {
  // No driver by that name: OpenAL finds no device, as on a machine without a sound card.
  ::setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
  // Capture starts before the system is created, because the message is logged during its setup.
  LogCapture log;
  Engine engine;
  // No backend is passed, so the system picks one itself.
  AudioSystem& system = engine.AddSystem<AudioSystem>();
  EXPECT_TRUE(system.isNull());
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains("Sound is off: no output device"));
  ::unsetenv("ALSOFT_DRIVERS");
}

}  // namespace
