// PhysicsMaterial: the surface of colliders (friction, bounciness and how pairs combine them),
// an asset loaded from "PhysicsMaterial/..." and shared until a collider asks for its own copy.
#pragma once

#include "engine/core/asset.h"
#include "engine/core/reflect.h"
#include "engine/physics/physics_types.h"

TRICKSHOT_ENUM_NAMES(engine::CombineMode, "Average", "Minimum", "Multiply", "Maximum")

namespace engine {

class PhysicsMaterial : public Asset {
 public:
  const char* TypeName() const override { return "PhysicsMaterial"; }
  void Reflect(FieldVisitor& v) override {
    v.Field("dynamicFriction", dynamicFriction);
    v.Field("staticFriction", staticFriction);
    v.Field("bounciness", bounciness);
    v.Field("frictionCombine", frictionCombine);
    v.Field("bounceCombine", bounceCombine);
  }
  // The values as the world takes them.
  PhysicsMaterialDesc Desc() const {
    return {dynamicFriction, staticFriction, bounciness, frictionCombine, bounceCombine};
  }

  float dynamicFriction = 0.6f;  // solver friction coefficient, >= 0
  float staticFriction = 0.6f;   // kept for data; the solver uses dynamicFriction
  float bounciness = 0.0f;       // 0..1
  CombineMode frictionCombine = CombineMode::Average;
  CombineMode bounceCombine = CombineMode::Average;
};

}  // namespace engine
