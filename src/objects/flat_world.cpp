#include "src/objects/flat_world.h"

#include <cmath>

namespace trickshot {

namespace {
// The turn from the flat plane's frame into the world: (x, y, 0) onto (x, 0, y).
engine::Quat Plane() { return engine::math::Euler(90, 0, 0); }
}  // namespace

engine::Physics2DSettings FlatWorld::Settings() {
  engine::Physics2DSettings settings;
  settings.plane = Plane();
  return settings;
}

engine::Quat FlatWorld::PieceRotation(float angle) { return Plane() * engine::math::Euler(0, 0, angle); }

bool FlatWorld::LiesFlat(const engine::Quat& rotation) {
  // The piece's own -z is the plane's normal, which points up.
  const engine::Vec3 up = rotation * engine::Vec3(0, 0, -1);
  return up.y > 0.9999f;
}

}  // namespace trickshot
