// Real output: OpenAL Soft's wave-writer driver records what the device plays into a WAV file,
// so the whole path (clip -> buffer -> source -> mixer -> device) is heard and measured.
// Its own program, because OpenAL reads its configuration once per process.
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace engine;

namespace {

TEST(OpenAlWaveOutput, APlayedToneLandsInTheFileAtItsPitchAndLength) {
  auto dir = std::filesystem::temp_directory_path() / ("trickshot_wave_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string wav = (dir / "out.wav").string();
  std::string conf = (dir / "alsoft.conf").string();
  {
    std::ofstream c(conf);
    c << "[general]\ndrivers=wave\nfrequency=44100\nchannels=stereo\nsample-type=int16\n[wave]\nfile=" << wav << "\n";
  }
  ::setenv("ALSOFT_CONF", conf.c_str(), 1);

  std::unique_ptr<AudioBackend> backend = CreateOpenAlBackend();
  ASSERT_NE(backend, nullptr) << "the wave writer device did not open";
  EXPECT_STREQ(backend->name(), "openal");

  // A 440 Hz tone of 0.5 s, played at pitch 2: 880 Hz for 0.25 s.
  const int rate = 44100;
  std::vector<int16_t> tone(size_t(rate / 2));
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(std::lround(16000 * std::sin(2 * M_PI * 440 * double(i) / rate)));
  auto clip = AudioClip::FromSamples("Tone", rate, 1, std::move(tone));
  {
    Engine engine;
    engine.AddSystem<AudioSystem>(std::move(backend));
    auto* source = CreateObject("Speaker")->AddComponent<AudioSource>();
    source->clip = clip;
    source->pitch = 2;
    source->Play();
    ASSERT_TRUE(source->isPlaying());
    // Frames on real time until the tone has been played out (the device renders in real time).
    auto start = std::chrono::steady_clock::now();
    while (source->isPlaying() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      engine.RunFrame(0.02f);
    }
    EXPECT_FALSE(source->isPlaying());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the tail reach the file
  }  // the engine closes the device, which completes the file

  auto recorded = AudioClip::Load(wav);
  ASSERT_NE(recorded, nullptr);
  ASSERT_EQ(recorded->channels(), 2);
  const auto& s = recorded->samples();
  size_t first = s.size(), last = 0;
  int16_t peak = 0;
  for (size_t i = 0; i < s.size(); i += 2) {
    if (std::abs(s[i]) > 500) {
      first = std::min(first, i / 2);
      last = i / 2;
    }
    peak = std::max<int16_t>(peak, int16_t(std::abs(s[i])));
  }
  ASSERT_LT(first, last) << "the recording is silent";
  EXPECT_GT(peak, 4000);
  float seconds = float(last - first + 1) / float(recorded->sampleRate());
  EXPECT_NEAR(seconds, 0.25f, 0.02f);
  int crossings = 0;
  for (size_t f = first + 1; f <= last; ++f)
    if (s[2 * (f - 1)] < 0 && s[2 * f] >= 0) ++crossings;
  EXPECT_NEAR(float(crossings) / seconds, 880, 880 * 0.03f);
  std::filesystem::remove_all(dir);
}

}  // namespace
