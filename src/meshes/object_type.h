// ObjectType: the kind of a prop placed in a level, by value. Shared by the mesh library (one
// list of models per kind) and the props themselves.
#pragma once

#include "engine/core/reflect.h"

namespace trickshot {

enum class ObjectType : int {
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

// How many kinds there are (the mesh library keeps one list per kind).
inline constexpr int kObjectTypeCount = 12;

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::ObjectType, "StaticObject", "MoveableObject", "DynamicObject", "Character", "Bomb",
                     "Button", "SpinningObject", "Destructible", "Player", "Shield", "Attractor", "Floor")
