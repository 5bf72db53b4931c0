/*
 * Turns a haptic kind into off/on timings and sends them to the one device held in a shared slot.
 * The slot is filled on first use, with the Android vibrator if it can be created and a logging
 * one otherwise. A kind without timings, or a device without a vibrator, ends the call before a
 * pulse is sent.
 */
#include "engine/platform/haptics.h"

#include "engine/core/log.h"

#include <fmt/ranges.h>

namespace engine {

namespace {
std::unique_ptr<VibratorDevice>& DeviceSlot() {
  static std::unique_ptr<VibratorDevice> device;
  return device;
}
}  // namespace

int64_t VibrationPattern::OnMilliseconds() const {
  int64_t on = 0;
  // Odd indices are the on times: {0, 50, 80, 25} gives 50 + 25 = 75.
  for (size_t i = 1; i < timingsMs.size(); i += 2) on += timingsMs[i];
  return on;
}

void LoggingVibrator::Vibrate(int64_t milliseconds) {
  Log::Detail("Haptics: vibrate {} ms", milliseconds);
  history_.push_back({{0, milliseconds}, -1});
}

void LoggingVibrator::Vibrate(std::span<const int64_t> timingsMs, int repeat) {
  Log::Detail("Haptics: vibrate pattern [{}] ms, repeat {}", fmt::join(timingsMs, ", "), repeat);
  history_.push_back({std::vector<int64_t>(timingsMs.begin(), timingsMs.end()), repeat});
}

VibratorDevice& Haptics::Device() {
  std::unique_ptr<VibratorDevice>& slot = DeviceSlot();
  if (!slot) slot = CreateAndroidVibrator();
  if (!slot) slot = std::make_unique<LoggingVibrator>();
  return *slot;
}

// The previous device is destroyed here, so references from earlier Device() calls must not be
// used afterwards.
void Haptics::SetDevice(std::unique_ptr<VibratorDevice> device) { DeviceSlot() = std::move(device); }

bool Haptics::IsSupported() { return Device().HasVibrator(); }

VibrationPattern Haptics::PatternOf(HapticKind kind) {
  // Impacts are single pulses growing with weight; notifications are short rhythms a thumb can
  // tell apart: two even taps for success, a long-short for a warning, three for a failure.
  switch (kind) {
    case HapticKind::Selection: return {{0, 10}};
    case HapticKind::LightImpact: return {{0, 20}};
    case HapticKind::MediumImpact: return {{0, 35}};
    case HapticKind::HeavyImpact: return {{0, 60}};
    case HapticKind::Success: return {{0, 30, 60, 30}};
    case HapticKind::Warning: return {{0, 50, 80, 25}};
    case HapticKind::Failure: return {{0, 40, 50, 40, 50, 60}};
    case HapticKind::None: return {};
  }
  return {};
}

bool Haptics::Play(HapticKind kind) {
  VibrationPattern pattern = PatternOf(kind);
  if (pattern.timingsMs.empty() || !IsSupported()) return false;
  // Two timings are an off time and one pulse. The off time is dropped, which loses nothing while
  // such patterns start with 0.
  if (pattern.timingsMs.size() == 2) Device().Vibrate(pattern.timingsMs[1]);
  else Device().Vibrate(pattern.timingsMs, pattern.repeat);
  return true;
}

std::string_view Haptics::NameOf(HapticKind kind) {
  auto names = EnumNames<HapticKind>::Get();
  // The value is used as an index, so the name list in haptics.h must keep the enum's order.
  size_t i = size_t(kind);
  return i < names.size() ? names[i] : std::string_view("Unknown");
}

#ifndef __ANDROID__
std::unique_ptr<VibratorDevice> CreateAndroidVibrator() { return nullptr; }
#endif

}  // namespace engine
