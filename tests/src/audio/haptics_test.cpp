// The haptics gate (the vibration switch, then device support), the platform's pattern per kind,
// and the fixed-length vibrator presets, on the logging device.
#include "engine/platform/haptics.h"
#include "engine/platform/kv_store.h"
#include "src/audio/game_haptics.h"
#include "src/game/player_data.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace trickshot;
using engine::HapticKind;

namespace {

// Swaps a recording vibrator into the engine's haptics, fires pulses through the game's calls and
// compares what the device logged. Pulses from GameHaptics pass the player's switch and the
// support check first, while GameVibration and DirectVibrator bypass the switch. SetUp opens a
// key-value store in an empty directory before a test touches PlayerData, installs the device,
// then resets DirectVibrator so that its first-use pulse comes again. TearDown detaches the device
// and the store before deleting the directory.
class HapticsTest : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  engine::LoggingVibrator* device = nullptr;

  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("trickshot-haptics-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::KeyValueStore::OpenDefault(dir);
    UseDevice(true);
    DirectVibrator::Reset();
  }
  void TearDown() override {
    engine::Haptics::SetDevice(nullptr);
    engine::KeyValueStore::ResetDefault();
    std::filesystem::remove_all(dir);
  }
  void UseDevice(bool hasVibrator) {
    auto d = std::make_unique<engine::LoggingVibrator>(hasVibrator);
    // The raw pointer is taken before the move hands ownership to Haptics, and it is good only
    // until another SetDevice call replaces that device.
    device = d.get();
    engine::Haptics::SetDevice(std::move(d));
  }
};

TEST_F(HapticsTest, FiringPulsesOnlyWhileTheVibrationSwitchIsOn) {
  EXPECT_TRUE(PlayerData::VibrateEnabled());
  EXPECT_TRUE(GameHaptics::Haptic(HapticKind::MediumImpact));
  ASSERT_EQ(device->history().size(), 1u);
  EXPECT_EQ(device->history()[0].OnMilliseconds(), 35);

  PlayerData::SetVibrateEnabled(false);
  EXPECT_FALSE(GameHaptics::Haptic(HapticKind::MediumImpact));
  EXPECT_FALSE(GameHaptics::Haptic(HapticKind::HeavyImpact));
  EXPECT_EQ(device->history().size(), 1u);
}

TEST_F(HapticsTest, ADeviceWithoutHapticsGetsNoPulse) {
  UseDevice(false);
  EXPECT_FALSE(GameHaptics::IsSupported());
  EXPECT_FALSE(GameHaptics::Haptic(HapticKind::LightImpact));
  EXPECT_TRUE(device->history().empty());
}

TEST_F(HapticsTest, EachKindPlaysItsPattern) {
  struct Case {
    HapticKind kind;
    std::vector<int64_t> timings;
  };
  // Timings alternate waiting and vibrating, as in Android waveforms: {0, 50, 80, 25} starts at
  // once, buzzes 50 ms, rests 80 ms and buzzes 25 ms.
  const Case cases[] = {
      {HapticKind::Selection, {0, 10}},         {HapticKind::LightImpact, {0, 20}},
      {HapticKind::MediumImpact, {0, 35}},      {HapticKind::HeavyImpact, {0, 60}},
      {HapticKind::Success, {0, 30, 60, 30}},   {HapticKind::Warning, {0, 50, 80, 25}},
      {HapticKind::Failure, {0, 40, 50, 40, 50, 60}},
  };
  for (const Case& c : cases) {
    size_t before = device->history().size();
    EXPECT_TRUE(GameHaptics::Haptic(c.kind)) << engine::Haptics::NameOf(c.kind);
    ASSERT_EQ(device->history().size(), before + 1);
    EXPECT_EQ(device->history().back().timingsMs, c.timings) << engine::Haptics::NameOf(c.kind);
    EXPECT_EQ(device->history().back().repeat, -1);
  }
  // None is refused without a pulse, so the log still holds one entry per case.
  EXPECT_FALSE(GameHaptics::Haptic(HapticKind::None));
  EXPECT_EQ(device->history().size(), std::size(cases));
  EXPECT_EQ(engine::Haptics::NameOf(HapticKind::MediumImpact), "MediumImpact");
}

TEST_F(HapticsTest, PresetsVibrateForTheirFixedLengths) {
  GameVibration::SetVibrator(0);  // the first use also gives the 100 ms test pulse off the phone
  // Indexes 0, 1 and 2 give 25, 75 and 150 ms; 7 and -1 are out of range and fall back to 100 ms.
  for (int i : {1, 2, 7, -1}) GameVibration::SetVibrator(i);
  std::vector<int64_t> lengths;
  for (const auto& pulse : device->history()) lengths.push_back(pulse.OnMilliseconds());
  EXPECT_EQ(lengths, (std::vector<int64_t>{100, 25, 75, 150, 100, 100}));
}

TEST_F(HapticsTest, ThePresetsIgnoreTheVibrationSwitchLikeTheDirectBindingDoes) {
  // The direct binding goes straight to the device; the game's own pulses use the gate.
  PlayerData::SetVibrateEnabled(false);
  DirectVibrator::Vibrate(std::vector<int64_t>{0, 40, 40, 40}, -1);
  // Entry 0 is the first-use test pulse, so the requested pattern is entry 1.
  ASSERT_EQ(device->history().size(), 2u);
  EXPECT_EQ(device->history()[1].timingsMs, (std::vector<int64_t>{0, 40, 40, 40}));
}

}  // namespace
