// The game's haptics: the pulse gate (the player's vibration switch, then the device's support),
// and fixed-length presets over a direct vibrator binding. Pulses go through engine/platform.
#pragma once

#include "engine/platform/haptics.h"

#include <cstdint>
#include <span>

namespace trickshot {

class GameHaptics {
 public:
  // Plays the kind's pulse unless vibration is switched off or unsupported; true when it pulsed.
  static bool Haptic(engine::HapticKind kind);
  // Whether the device supports haptics (the settings screens hide the switch when not).
  static bool IsSupported() { return engine::Haptics::IsSupported(); }
};

// The direct vibrator binding: fixed durations and on/off patterns, straight to the device. The
// running game pulses through GameHaptics; this is for presets and the vibration permission.
class DirectVibrator {
 public:
  // Runs the motor for `milliseconds`.
  static void Vibrate(int64_t milliseconds);
  // Plays alternating off/on milliseconds, looping from `repeat` (-1: once).
  static void Vibrate(std::span<const int64_t> pattern, int repeat);
  // Forgets the first-use state (tests).
  static void Reset();

 private:
  static void FirstUse();
  static inline bool used_ = false;
};

class GameVibration {
 public:
  // A preset pulse: 25 ms for 0, 75 ms for 1, 150 ms for 2, 100 ms for anything else.
  static void SetVibrator(int i);
  // The milliseconds SetVibrator(i) vibrates for.
  static int64_t PresetMilliseconds(int i);
  // One default pulse, which makes the platform include the vibration permission.
  static void GetPermission();
};

}  // namespace trickshot
