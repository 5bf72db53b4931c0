// The weapons of a level's shot list. The value's name is the weapon's name in the progress store.
#pragma once

#include "engine/core/reflect.h"

namespace trickshot {

enum class BulletType { Bullet = 0, Shell = 1, Grenade = 2, RocketLauncher = 3, Katana = 4 };

// "Bullet", "Shell", "Grenade", "RocketLauncher", "Katana".
inline std::string_view BulletTypeName(BulletType type) {
  static constexpr std::string_view names[] = {"Bullet", "Shell", "Grenade", "RocketLauncher", "Katana"};
  int i = static_cast<int>(type);
  return i >= 0 && i < 5 ? names[i] : std::string_view("Bullet");
}

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::BulletType, "Bullet", "Shell", "Grenade", "RocketLauncher", "Katana")
