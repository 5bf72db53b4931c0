/*
 * Turns WAV and Ogg Vorbis bytes into clips and checks rate, channels, length and interleaved
 * 16-bit samples against what went in. Input is generated by Tone and packed by EncodeWav or
 * RawWav, or read from fixture files. WAV data is compared sample by sample, the decoded Vorbis
 * tone by pitch, length and peak. Input that cannot be read must give a null clip and a log entry
 * with its path. The deferred decode test flips a static switch and counts threads, so it depends
 * on what ran earlier in the process.
 */
#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace engine;

namespace {

std::string Fixture(const char* name) {
  // Without the variable the path is relative, so the tests must then run from the source root.
  const char* root = std::getenv("TRICKSHOT_SOURCE_DIR");
  return std::string(root ? root : ".") + "/tests/engine/audio/fixtures/" + name;
}

// Zero crossings upwards per second of channel 0: the pitch of a pure tone.
float ToneFrequency(const AudioClip& clip) {
  // Starts at the second frame because each step looks one frame back, so a tone's rise from its
  // very first sample is not counted. 250 Hz for 0.5 s has 125 periods but gives 124 crossings, or
  // 248 Hz; the callers' tolerances cover this.
  int crossings = 0;
  const auto& s = clip.samples();
  for (size_t i = size_t(clip.channels()); i < s.size(); i += size_t(clip.channels()))
    if (s[i - size_t(clip.channels())] < 0 && s[i] >= 0) ++crossings;
  return float(crossings) / clip.length();
}

std::vector<int16_t> Tone(int rate, float hz, float seconds, int channels) {
  std::vector<int16_t> out;
  // A fractional last frame is dropped. Each frame repeats the same value for every channel, which
  // gives interleaved data.
  int frames = int(float(rate) * seconds);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      out.push_back(int16_t(std::lround(12000 * std::sin(2 * M_PI * hz * i / rate))));
  return out;
}

// A WAV header and data with any format fields, for the cases EncodeWav does not write.
std::vector<uint8_t> RawWav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                            const std::vector<uint8_t>& data, bool withFmt = true, bool withData = true) {
  // The RIFF size stays 0, so the valid cases load only if the loader does not insist on that
  // field.
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  // WAV numbers are little-endian, lowest byte first: 8000 (0x1F40) is written as 40 1F 00 00.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
  if (withFmt) {
    out.insert(out.end(), {'f', 'm', 't', ' '});
    u32(16);
    u16(format);
    u16(channels);
    u32(rate);
    // Byte rate and frame size follow from the other fields, so they agree with each other: mono
    // 24-bit at 11025 Hz gives 33075 bytes per second and 3 per frame.
    u32(rate * channels * bits / 8);
    u16(uint16_t(channels * bits / 8));
    u16(bits);
  }
  if (withData) {
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

TEST(AudioClip, WavRoundTripKeepsRateChannelsAndSamples) {
  std::vector<int16_t> samples = Tone(8000, 250, 0.5f, 2);
  std::vector<uint8_t> bytes = EncodeWav(8000, 2, samples);
  auto clip = AudioClip::LoadFromMemory(bytes, "sounds/Stereo.wav");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name(), "Stereo");
  EXPECT_EQ(clip->sampleRate(), 8000);
  EXPECT_EQ(clip->channels(), 2);
  // Frames count once for all channels: 8000 Hz for 0.5 s is 4000 frames, though the vector holds
  // 8000 samples.
  EXPECT_EQ(clip->frames(), 4000u);
  EXPECT_FLOAT_EQ(clip->length(), 0.5f);
  EXPECT_EQ(clip->samples(), samples);
  EXPECT_NEAR(ToneFrequency(*clip), 250, 5);
}

TEST(AudioClip, WavSampleFormatsConvertToSixteenBits) {
  struct Case {
    uint16_t format, bits;
    std::vector<uint8_t> data;  // two samples: the most negative-ish and a positive half
    int16_t first, second;
  };
  float minusHalf = -0.5f, one = 1.0f;
  // The floats are copied in the machine's byte order, which matches WAV on a little-endian
  // machine.
  std::vector<uint8_t> floats(8);
  std::memcpy(floats.data(), &minusHalf, 4);
  std::memcpy(floats.data() + 4, &one, 4);
  // 8-bit WAV is unsigned around 128: 0x00 is (0 - 128) * 256 = -32768 and 0xC0 is 64 * 256 =
  // 0x4000. Wider integers are signed and keep their top 16 bits. Float 1.0 would scale to 32768,
  // which does not fit, so it ends at 32767.
  const Case cases[] = {
      {1, 8, {0x00, 0xC0}, -32768, 0x4000},
      {1, 24, {0x00, 0x00, 0x80, 0x00, 0x00, 0x40}, -32768, 0x4000},
      {1, 32, {0, 0, 0x00, 0x80, 0, 0, 0x00, 0x40}, -32768, 0x4000},
      {3, 32, floats, -16384, 32767},
  };
  for (const Case& c : cases) {
    auto clip = AudioClip::LoadFromMemory(RawWav(c.format, 1, 11025, c.bits, c.data), "f.wav");
    ASSERT_NE(clip, nullptr) << "format " << c.format << " bits " << c.bits;
    ASSERT_EQ(clip->samples().size(), 2u);
    // One step of slack allows for either rounding or truncation.
    EXPECT_NEAR(clip->samples()[0], c.first, 1) << "bits " << c.bits;
    EXPECT_NEAR(clip->samples()[1], c.second, 1) << "bits " << c.bits;
  }
}

TEST(AudioClip, MalformedWavIsReportedWithItsPathAndGivesNoClip) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> pcm(64, 0);
  std::vector<uint8_t> cutShort = RawWav(1, 1, 8000, 16, pcm);
  // 12 bytes of RIFF header and 8 of chunk header leave 8 of the 16 format bytes: format, channels
  // and rate are there, the bit depth is not.
  cutShort.resize(28);  // ends inside the format chunk
  const Case cases[] = {
      {"empty", {}},
      {"not riff", {'J', 'U', 'N', 'K', 1, 2, 3, 4, 5, 6, 7, 8}},
      {"riff without wave", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}},
      {"no fmt chunk", RawWav(1, 1, 8000, 16, pcm, false, true)},
      {"no data chunk", RawWav(1, 1, 8000, 16, pcm, true, false)},
      {"compressed format", RawWav(2, 1, 8000, 16, pcm)},
      {"five channels", RawWav(1, 5, 8000, 16, pcm)},
      {"12-bit samples", RawWav(1, 1, 8000, 12, pcm)},
      {"zero rate", RawWav(1, 1, 0, 16, pcm)},
      {"truncated fmt", cutShort},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case keeps earlier errors out of the count.
    LogCapture log;
    std::string path = std::string("Sounds/Bad/") + c.what + ".wav";
    EXPECT_EQ(AudioClip::LoadFromMemory(c.bytes, path), nullptr) << c.what;
    EXPECT_EQ(log.Count(LogLevel::Error, path), 1) << c.what;
  }
}

TEST(AudioClip, FilesOnDiskAndTheirFailures) {
  LogCapture log;
  EXPECT_EQ(AudioClip::Load("/no/such/dir/Missing.wav"), nullptr);
  EXPECT_TRUE(log.Contains("/no/such/dir/Missing.wav"));

  auto dir = std::filesystem::temp_directory_path() / "trickshot_audio_clip_test";
  std::filesystem::create_directories(dir);
  std::string garbage = (dir / "Garbage.wav").string();
  { std::ofstream(garbage, std::ios::binary) << "RIFF\x10\x00\x00\x00WAVEfmt \x40"; }
  EXPECT_EQ(AudioClip::Load(garbage), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error, garbage), 1);

  std::string good = (dir / "Beep.wav").string();
  {
    auto bytes = EncodeWav(16000, 1, Tone(16000, 1000, 0.1f, 1));
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before Load opens it.
    std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  auto clip = AudioClip::Load(good);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->path(), good);
  EXPECT_EQ(clip->name(), "Beep");
  std::filesystem::remove_all(dir);
}

TEST(AudioClip, OggVorbisDecodesToTheTone) {
  // Fixture: a 0.25 s, 440 Hz sine at 22050 Hz, mono, encoded as Vorbis.
  auto clip = AudioClip::Load(Fixture("tone_440hz_mono.ogg"));
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->sampleRate(), 22050);
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_NEAR(clip->length(), 0.25f, 0.01f);
  // In 0.25 s one missed crossing shifts the result by 4 Hz, so the tolerance is wider than for
  // the longer WAV tone.
  EXPECT_NEAR(ToneFrequency(*clip), 440, 10);
  int16_t peak = 0;
  for (int16_t s : clip->samples()) peak = std::max<int16_t>(peak, int16_t(std::abs(s)));
  EXPECT_GT(peak, 12000);  // encoded at half scale (16384)
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  // Stream buffer iterators copy raw bytes without skipping whitespace. A file that does not open
  // gives an empty vector.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t ThreadsOfThisProcess() {
  // Linux keeps one entry per thread in this directory.
  return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

TEST(AudioClip, ADeferredDecodeGivesTheSamplesOnWorkersOrWhenFirstAskedWithoutAThread) {
  const std::string path = Fixture("tone_440hz_mono.ogg");
  const auto whole = AudioClip::Load(path);
  ASSERT_NE(whole, nullptr);
  // Off first: this process has started no decode worker yet, and must not start one.
  AudioClip::SetDecodeOnWorkers(false);
  // Counted before the deferred load, so a thread started by either the load or the later
  // samples() call would show.
  const size_t threads = ThreadsOfThisProcess();
  const auto onDemand = AudioClip::LoadDeferred(FileBytes(path), path);
  ASSERT_NE(onDemand, nullptr);
  EXPECT_EQ(onDemand->frames(), whole->frames());
  EXPECT_EQ(onDemand->samples(), whole->samples());
  EXPECT_EQ(ThreadsOfThisProcess(), threads) << "a decode without workers started a thread";
  // The switch is static and stays on for the tests that follow.
  AudioClip::SetDecodeOnWorkers(true);
  const auto onWorkers = AudioClip::LoadDeferred(FileBytes(path), path);
  ASSERT_NE(onWorkers, nullptr);
  EXPECT_EQ(onWorkers->samples(), whole->samples());
}

TEST(AudioClip, BrokenOggIsReportedWithItsPath) {
  LogCapture log;
  std::string path = Fixture("truncated.ogg");
  EXPECT_EQ(AudioClip::Load(path), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error, path), 1);
}

}  // namespace
