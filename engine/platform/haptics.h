// Haptics: short vibration pulses by kind (the platform's patterns), a support query, and a direct
// vibrator binding for fixed-length pulses. Pulses go to a VibratorDevice: the phone's vibrator on
// Android, a device that logs each pulse (and keeps a history for tests) everywhere else.
#pragma once

#include "engine/core/reflect.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

// The pulse kinds games ask for; data files name them.
enum class HapticKind { Selection = 0, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact, None };

// A vibration as the device takes it: alternating off and on times in milliseconds, starting with
// an off time (the vibrator's own convention); `repeat` is the index to loop from, -1 for once.
struct VibrationPattern {
  std::vector<int64_t> timingsMs;
  int repeat = -1;
  // Milliseconds the motor runs (the sum of the on times).
  int64_t OnMilliseconds() const;
};

// Where pulses end up.
class VibratorDevice {
 public:
  virtual ~VibratorDevice() = default;
  virtual const char* name() const = 0;
  // Whether the device can vibrate at all.
  virtual bool HasVibrator() const = 0;
  // Runs the motor for `milliseconds`.
  virtual void Vibrate(int64_t milliseconds) = 0;
  // Plays an off/on pattern (see VibrationPattern).
  virtual void Vibrate(std::span<const int64_t> timingsMs, int repeat) = 0;
};

// The desktop device: every pulse is one log line and an entry in the history.
class LoggingVibrator final : public VibratorDevice {
 public:
  explicit LoggingVibrator(bool hasVibrator = true) : hasVibrator_(hasVibrator) {}
  const char* name() const override { return "log"; }
  bool HasVibrator() const override { return hasVibrator_; }
  void Vibrate(int64_t milliseconds) override;
  void Vibrate(std::span<const int64_t> timingsMs, int repeat) override;
  // Every pulse so far, oldest first (a single pulse is recorded as {0, ms}).
  const std::vector<VibrationPattern>& history() const { return history_; }

 private:
  bool hasVibrator_;
  std::vector<VibrationPattern> history_;
};

// The Android vibrator service of the current activity; null when it cannot be reached (or on
// any other platform).
std::unique_ptr<VibratorDevice> CreateAndroidVibrator();

class Haptics {
 public:
  // The device pulses go to: Android's vibrator where there is one, else a LoggingVibrator.
  static VibratorDevice& Device();
  // Replaces the device (tests, other platforms); null puts the default back.
  static void SetDevice(std::unique_ptr<VibratorDevice> device);
  // Whether this device supports haptics.
  static bool IsSupported();
  // Plays the kind's pattern; false (and nothing) for None or without support.
  static bool Play(HapticKind kind);
  // The pattern a kind plays (empty for None).
  static VibrationPattern PatternOf(HapticKind kind);
  // The kind's name as data files write it ("MediumImpact").
  static std::string_view NameOf(HapticKind kind);
};

}  // namespace engine

TRICKSHOT_ENUM_NAMES(engine::HapticKind, "Selection", "Success", "Warning", "Failure", "LightImpact", "MediumImpact",
                     "HeavyImpact", "None")
