// The names of the game's screens. Each value's name is also the name of its screen's scene
// object, which is how the canvas controller finds it (compared ignoring letter case).
#pragma once

#include "engine/core/reflect.h"

#include <string_view>

namespace trickshot {

enum class Panels { Main = 0, Ingame = 1, LevelSelect = 2, Skins = 3 };
enum class Popups { Settings = 0, Pause = 1, GameOver = 2, Revive = 3, ReviveCountDown = 4, Victory = 5, Exit = 6 };
enum class Overlays { Replay = 0, FadeOut = 1 };
// The screen another screen was opened from (the settings popup returns there).
enum class AllWindows { Main = 0, Pause = 1, Settings = 2, Victory = 3 };

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::Panels, "Main", "Ingame", "LevelSelect", "Skins")
TRICKSHOT_ENUM_NAMES(trickshot::Popups, "Settings", "Pause", "GameOver", "Revive", "ReviveCountDown", "Victory", "Exit")
TRICKSHOT_ENUM_NAMES(trickshot::Overlays, "Replay", "FadeOut")
TRICKSHOT_ENUM_NAMES(trickshot::AllWindows, "Main", "Pause", "Settings", "Victory")

namespace trickshot {

// The name of a screen enumeration value ("" outside the enumeration).
template <class E>
std::string_view ScreenName(E value) {
  const auto names = engine::EnumNames<E>::Get();
  const size_t i = size_t(value);
  return i < names.size() ? names[i] : std::string_view();
}

}  // namespace trickshot
