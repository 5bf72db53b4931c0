// A pistol shot played by the sound manager through OpenAL Soft's wave writer: the recorded file
// holds a short, bright transient of the generated clip's length. Its own program, because
// OpenAL reads its configuration once per process.
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/data/asset_store.h"
#include "engine/platform/kv_store.h"
#include "src/audio/audio_types.h"
#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "tools/sounds/analysis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace trickshot;

namespace {

TEST(GunshotThroughOpenAl, TheRecordingHoldsAShortBrightShot) {
  auto dir = std::filesystem::temp_directory_path() / ("trickshot_gunshot_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string wav = (dir / "out.wav").string(), conf = (dir / "alsoft.conf").string();
  std::ofstream(conf) << "[general]\ndrivers=wave\nfrequency=44100\nchannels=stereo\nsample-type=int16\n[wave]\nfile=" << wav
                      << "\n";
  ::setenv("ALSOFT_CONF", conf.c_str(), 1);
  engine::KeyValueStore::OpenDefault(dir);
  RegisterAudioTypes();

  float clipSeconds = 0;
  {
    engine::AssetStore store;
    store.AddDefaultRoots();
    std::unique_ptr<engine::AudioBackend> backend = engine::CreateOpenAlBackend();
    ASSERT_NE(backend, nullptr) << "the wave writer device did not open";
    engine::Engine engine;
    engine.AddSystem<engine::AudioSystem>(std::move(backend));
    ASSERT_NE(SoundManager::Instance(), nullptr);
    // A moment of silence first, so the shot's onset is inside the file.
    for (int i = 0; i < 10; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      engine.RunFrame(0.02f);
    }
    AudioSourceCtrl* shot = SoundManager::PlaySound(SoundNames::PistolShot);
    ASSERT_NE(shot, nullptr);
    clipSeconds = shot->source()->clip->length();
    auto start = std::chrono::steady_clock::now();
    while (shot->sceneObject().activeSelf() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      engine.RunFrame(0.02f);
    }
    EXPECT_FALSE(shot->sceneObject().activeSelf()) << "the player never came back to the pool";
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the tail reaches the file
  }  // closing the device completes the file
  engine::KeyValueStore::ResetDefault();

  auto recorded = engine::AudioClip::Load(wav);
  ASSERT_NE(recorded, nullptr);
  ASSERT_EQ(recorded->channels(), 2);
  const int rate = recorded->sampleRate();
  soundgen::Samples s;  // the left channel (a flat source sounds the same in both)
  for (size_t i = 0; i < recorded->samples().size(); i += 2) s.push_back(float(recorded->samples()[i]) / 32768.0f);
  float peak = soundgen::PeakOf(s);
  ASSERT_GT(peak, 0.2f) << "no shot in the recording";

  size_t onset = 0;
  while (onset < s.size() && std::abs(s[onset]) < 0.05f * peak) ++onset;
  size_t peakAt = onset;
  for (size_t i = onset; i < s.size(); ++i)
    if (std::abs(s[i]) > std::abs(s[peakAt])) peakAt = i;
  EXPECT_LT(float(peakAt - onset) / float(rate), 0.01f) << "the attack is not sharp";

  soundgen::Samples shot(s.begin() + std::ptrdiff_t(onset), s.end());
  float audible = soundgen::DecaySeconds(shot, rate);  // until 30 dB under the peak
  EXPECT_GT(audible, 0.02f);
  EXPECT_LT(audible, 0.3f) << "a pistol crack is short";
  size_t head = size_t(0.03f * float(rate));
  EXPECT_GT(soundgen::SpectralCentroid(shot, rate, 0, head), 2000) << "the crack is not bright";
  // Nothing after the clip's length but silence.
  size_t end = std::min(shot.size(), size_t((clipSeconds + 0.05f) * float(rate)));
  soundgen::Samples after(shot.begin() + std::ptrdiff_t(end), shot.end());
  EXPECT_LT(soundgen::PeakOf(after), 0.01f * peak);
  std::filesystem::remove_all(dir);
}

}  // namespace
