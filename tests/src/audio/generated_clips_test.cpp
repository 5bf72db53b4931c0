// Every name the game plays resolves, through the generated sound manager template, to clips that
// load from the build tree and last as long as their use needs.
#include "src/audio/sound_names.h"
#include "tests/src/audio/audio_fixture.h"

#include <map>

using namespace trickshot;

namespace {

// Seconds each sound may last, from what its callers need (a tap is a blip, the rocket's motor
// must still sound at impact, the radio runs in the background).
struct Span {
  // Both bounds are inclusive, and ExpectClipsFit widens them by a millisecond. GrenadeTimer, with
  // 2 for both, therefore passes from 1.999 to 2.001 seconds.
  float min, max;
};
// Each name the tests look up needs an entry here, music and the menu click included, or
// ExpectClipsFit fails. The transparent comparator lets find take a string_view without building a
// string.
const std::map<std::string, Span, std::less<>> kLengths = {
    {"PopupOpen", {0.1f, 0.3f}},       {"PopupClose", {0.08f, 0.25f}},    {"Fail", {0.9f, 1.6f}},
    {"Success", {1.4f, 2.6f}},         {"StartLevel", {0.3f, 0.7f}},      {"ButtonTap", {0.02f, 0.1f}},
    {"BombExplosion", {1.4f, 2.6f}},   {"BossDead", {0.9f, 1.6f}},        {"BossDeadWoosh", {1.4f, 2.1f}},
    {"BossLaugh", {1.4f, 2.1f}},       {"BossHit", {0.25f, 0.5f}},        {"ButtonToggle", {0.03f, 0.15f}},
    {"DestructableHit", {0.1f, 0.5f}}, {"EnemyHit", {0.1f, 0.4f}},        {"EnemyHitVoice", {0.2f, 0.55f}},
    {"BloodSplat", {0.15f, 0.4f}},     {"PistolShot", {0.2f, 0.5f}},      {"ShotgunShot", {0.4f, 0.8f}},
    {"RpgLaunch", {2.0f, 3.0f}},       {"Ricochet", {0.25f, 0.55f}},      {"SlowMotionImpact", {1.4f, 2.1f}},
    {"SlowMotionWoosh", {0.9f, 1.6f}}, {"Domino", {0.08f, 0.25f}},        {"Aim", {0.04f, 0.2f}},
    {"DynamicSmash", {0.25f, 0.7f}},   {"RadioStatic", {0.45f, 0.85f}},   {"RadioNews", {15.0f, 30.0f}},
    {"GrenadeEquip", {0.15f, 0.5f}},   {"GrenadeThrow", {0.2f, 0.5f}},    {"GrenadeExplosion", {1.0f, 2.0f}},
    {"GrenadeTimer", {2.0f, 2.0f}},    {"KatanaEquip", {0.4f, 1.0f}},     {"KatanaSlash", {0.15f, 0.4f}},
    {"PistolEquip", {0.2f, 0.5f}},     {"RpgEquip", {0.3f, 0.8f}},        {"ShotgunReload", {0.3f, 0.8f}},
    {"RpgExplosion", {1.4f, 2.6f}},    {"MenuClick", {0.02f, 0.1f}},      {"MainTrack", {20.0f, 40.0f}},
    {"BossTrack", {20.0f, 40.0f}},     {"ShieldOn", {0.4f, 0.8f}},        {"ShieldOff", {0.4f, 0.8f}},
};

// Shared by the sound, menu click and music checks. A fatal assertion only leaves this function,
// so the caller's loop goes on to the next name and one run can report several bad sounds.
void ExpectClipsFit(const AudioData& data, std::string_view name) {
  auto span = kLengths.find(name);
  ASSERT_NE(span, kLengths.end()) << "no expected length for " << name;
  // An empty list would skip the loop below and pass without a single check.
  ASSERT_FALSE(data.clip.empty()) << name;
  for (size_t i = 0; i < data.clip.size(); ++i) {
    const auto& clip = data.clip[i];
    ASSERT_NE(clip, nullptr) << name << " variant " << i;
    EXPECT_EQ(clip->channels(), 1) << name;
    EXPECT_TRUE(clip->sampleRate() == 22050 || clip->sampleRate() == 11025) << name << ": " << clip->sampleRate();
    EXPECT_GE(clip->length(), span->second.min - 1e-3f) << name << " variant " << i;
    EXPECT_LE(clip->length(), span->second.max + 1e-3f) << name << " variant " << i;
    // Variants are numbered from 1 in the file names: index 0 of PistolShot must be
    // Audio/Sounds/PistolShot_1, while the two tracks lie under Audio/Music.
    EXPECT_EQ(clip->path(), "Audio/" + std::string(data.clipName == "MainTrack" || data.clipName == "BossTrack" ? "Music/" : "Sounds/") +
                                data.clipName + "_" + std::to_string(i + 1));
  }
}

using GeneratedClips = trickshot::testing::AudioFixture;

TEST_F(GeneratedClips, EverySoundNameResolvesToGeneratedClipsOfSensibleLength) {
  SoundManager* m = SoundManager::Instance();
  ASSERT_NE(m, nullptr) << "the generated template Singletons/SoundManager did not load";
  // The message is only evaluated when the check fails, so front() is never called on an empty
  // list of issues.
  EXPECT_TRUE(store->report().empty()) << store->report().issues().front().reason;
  for (std::string_view name : SoundNames::allIds) {
    // The list of ids holds an empty name as well, which has no clip to look up.
    if (name.empty()) continue;
    const AudioData* data = m->GetClipData(name);
    ASSERT_NE(data, nullptr) << name;
    ExpectClipsFit(*data, name);
    EXPECT_FLOAT_EQ(data->volume, 1) << name;
    EXPECT_FLOAT_EQ(data->spatialBlend, 0) << name;
  }
  // The menu click is not among the ids, so the loop above does not reach it.
  const AudioData* click = m->GetClipData(kMenuClickSound);
  ASSERT_NE(click, nullptr);
  ExpectClipsFit(*click, kMenuClickSound);
  // The lookups show that nothing is absent; the matching count shows that the template holds no
  // extra or repeated entries.
  EXPECT_EQ(m->clipData.size(), SoundNames::allIds.size());  // every name once, plus the menu click, minus ""
}

TEST_F(GeneratedClips, BothMusicTracksResolveAndNothingElseIsMusic) {
  SoundManager* m = SoundManager::Instance();
  ASSERT_NE(m, nullptr);
  for (std::string_view name : MusicNames::allIds) {
    if (name.empty()) continue;
    const AudioData* data = m->GetMusicData(name);
    ASSERT_NE(data, nullptr) << name;
    ExpectClipsFit(*data, name);
  }
  // One less for the empty name; unlike the sounds, music has no additional entry to make up for
  // it.
  EXPECT_EQ(m->musicData.size(), MusicNames::allIds.size() - 1);
}

TEST_F(GeneratedClips, ThePitchRangesFollowTheCallers) {
  SoundManager* m = SoundManager::Instance();
  ASSERT_NE(m, nullptr);
  for (const AudioData& data : m->clipData) {
    // A fuse of 4 s gives a pitch of 0.5, which stretches the 2 s clip to 4 s, and a fuse of 1 s
    // gives 2, the upper limit. Any narrower range would put the ticking out of step with some
    // fuses.
    if (data.clipName == "GrenadeTimer") {
      // Pitch 2 / fuse time across (0, 2): the 2 s of ticking last exactly the fuse.
      EXPECT_EQ(data.pitchLimits, engine::Vec2(0, 2));
    } else {
      // Equal limits leave one possible pitch, so these clips play at the length they were
      // generated with, the length checked above.
      EXPECT_EQ(data.pitchLimits, engine::Vec2(1, 1)) << data.clipName;
    }
  }
}

TEST_F(GeneratedClips, TheMixerHasTheThreeStatesAndTheTwoGroups) {
  SoundManager* m = SoundManager::Instance();
  ASSERT_NE(m, nullptr);
  // This is fatal because the group lookups below go through the mixer pointer.
  ASSERT_NE(m->mixer, nullptr);
  EXPECT_EQ(m->snapshotClear, "Clear");
  EXPECT_EQ(m->snapshotLowPass, "MusicLowpass");
  EXPECT_EQ(m->snapshotMute, "NoMusic");
  // The lookup returns an index, so 0 is a valid group and only a negative result counts as not
  // found.
  EXPECT_GE(m->mixer->FindGroup(m->musicMixer), 0);
  EXPECT_GE(m->mixer->FindGroup(m->soundMixer), 0);
}

}  // namespace
