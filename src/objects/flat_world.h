// FlatWorld: where the flat shape props live in a 3D level. The flat world lies on the level's
// floor: flat x is world x, flat y is world z (up the screen, away from the player), and a piece
// keeps its height above the floor. Its gravity pulls towards world -z, down the screen. A piece's
// node lies flat in that plane: its rotation is the plane's turned by the piece's angle (degrees,
// counter-clockwise seen from above), which a level file writes as {"euler": [90, 0, angle]}.
#pragma once

#include "engine/core/math.h"
#include "engine/physics2d/physics2d_world.h"

namespace trickshot {

struct FlatWorld {
  // The settings of the game's flat physics system.
  static engine::Physics2DSettings Settings();
  // The world rotation of a piece turned by `angle`.
  static engine::Quat PieceRotation(float angle);
  // Whether a world rotation lies flat in the plane (a turn about the plane's normal only).
  static bool LiesFlat(const engine::Quat& rotation);
};

}  // namespace trickshot
