// BaseObject: the mesh-backed prop of a level. Its kind decides the behaviour it drives and the
// layer, material and tint it takes.
#pragma once

#include "src/foundation/small_components.h"

#include <string>

namespace trickshot {

class BaseObject : public CommonBehaviour {
  TRICKSHOT_TYPE(BaseObject)
 public:
  enum class ObjectType {
    StaticObject = 0,
    MoveableObject = 1,
    DynamicObject = 2,
    Character = 3,
    Bomb = 4,
    Button = 5,
    SpinningObject = 6,
    Destructible = 7,
    Player = 8,
    Shield = 9,
    Attractor = 10,
    Floor = 11,
  };

  ObjectType objectType = ObjectType::StaticObject;
  std::string meshName;
  bool startMovementOnBulletHit = false;
  bool startMovementOnDynamicHit = false;
  bool killBulletOnHit = false;
  int selectedColorIndex = -1;
  bool useDefaultColor = false;
  bool disableColliders = false;

  void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::BaseObject::ObjectType, "StaticObject", "MoveableObject", "DynamicObject",
                     "Character", "Bomb", "Button", "SpinningObject", "Destructible", "Player", "Shield", "Attractor",
                     "Floor")
