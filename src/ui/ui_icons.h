// The screens' icons, drawn by code into one texture at first use: the five weapons (by
// BulletType value), a star, the all-weapons crown, and the pause, restart, settings and home
// symbols, a gold star with an orange rim (StarGold, for the victory popup's white/black tints),
// an empty star's outline, a padlock, a grid of levels, a back arrow, the tutorial's pointing
// hand and the level tiles (TileNormal, TileGold, TileLocked: coloured rounded squares, the
// locked one with a padlock). Each other icon is white on transparent, anti-aliased from signed distances, so an Image's
// colour tints it and it stays crisp at the sizes the screens use.
#pragma once

#include "engine/ui/sprite.h"

namespace trickshot::ui {

enum class Icon {
  Bullet, Shell, Grenade, RocketLauncher, Katana, Star, Crown, Pause, Restart, Settings, Home, StarGold,
  StarOutline, Lock, Levels, Back, Hand, TileNormal, TileGold, TileLocked, Cross, Count
};

// The sprite of an icon (the same sprite object on every call).
engine::SpritePtr IconSprite(Icon icon);
// The weapon icon of a BulletType value (0..4); the crown for any other value.
engine::SpritePtr WeaponIcon(int bulletType);

}  // namespace trickshot::ui
