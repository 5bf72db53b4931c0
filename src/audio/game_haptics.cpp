/*
 * Sends vibration along two routes: GameHaptics asks the player's switch and then device support
 * before pulsing, while DirectVibrator and GameVibration go to the device without consulting
 * either.
 */
#include "src/audio/game_haptics.h"

#include "src/game/player_data.h"

namespace trickshot {

bool GameHaptics::Haptic(engine::HapticKind kind) {
  if (!PlayerData::VibrateEnabled()) return false;
  if (!engine::Haptics::IsSupported()) return false;
  return engine::Haptics::Play(kind);
}

// Off Android, a first Vibrate(25) sends the 100 ms test pulse and then the 25 ms one; later calls
// send only their own.
void DirectVibrator::FirstUse() {
  if (used_) return;
  used_ = true;
#ifndef __ANDROID__
  // Off the phone, first use gives one test pulse of 100 ms, so the binding is seen to work.
  engine::Haptics::Device().Vibrate(100);
#endif
}

void DirectVibrator::Vibrate(int64_t milliseconds) {
  FirstUse();
  engine::Haptics::Device().Vibrate(milliseconds);
}

void DirectVibrator::Vibrate(std::span<const int64_t> pattern, int repeat) {
  FirstUse();
  engine::Haptics::Device().Vibrate(pattern, repeat);
}

void DirectVibrator::Reset() { used_ = false; }

int64_t GameVibration::PresetMilliseconds(int i) {
  switch (i) {
    case 0: return 25;
    case 1: return 75;
    case 2: return 150;
    default: return 100;
  }
}

void GameVibration::SetVibrator(int i) { DirectVibrator::Vibrate(PresetMilliseconds(i)); }

// Goes past DirectVibrator, so it does not use up the first-use state; -1 matches no preset and
// gives 100 ms.
void GameVibration::GetPermission() { engine::Haptics::Device().Vibrate(PresetMilliseconds(-1)); }

}  // namespace trickshot
