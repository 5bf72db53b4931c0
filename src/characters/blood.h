// Blood on a body, shared by the characters and the player: the body part a splash lands on, and
// the pooled splash itself.
#pragma once

#include "engine/core/object.h"
#include "engine/core/math.h"
#include "engine/physics/rigidbody.h"

#include <functional>
#include <vector>

namespace trickshot {

class ParticleFXBasic;

// The part to parent blood at `point` to: the first solid collider of the body (`isOwnPart`) that a
// short ray back along `normal` finds, else the body part nearest to the point (the first of
// equals), else none.
engine::SceneObject* BloodParent(const engine::Vec3& point, const engine::Vec3& normal,
                                 const std::function<bool(const engine::SceneObject&)>& isOwnPart,
                                 const std::vector<engine::Handle<engine::Rigidbody>>& parts);

// Plays a pooled splash (the boss's, or the regular one) at `point` under `parent`, its forward
// along the point's position vector; null when blood is switched off or no pool is there.
ParticleFXBasic* PlayBlood(const engine::Vec3& point, engine::SceneObject* parent, bool isBoss);

}  // namespace trickshot
