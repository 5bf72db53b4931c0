// The volume a compound's child weighs with when the compound's mass is shared out (internal to
// engine/physics and its benchmark, which builds the same compounds in raw Bullet).
#pragma once

#include "engine/physics/physics_types.h"

#include <btBulletDynamicsCommon.h>

namespace engine::bt {

// Boxes, spheres and capsules by their formulas; meshes as half their bounding box.
float ShapeVolume(const ShapeDesc& s, const btCollisionShape& shape);

}  // namespace engine::bt
