// The enumerations the moving props share: how a movement started by an action ends, where the
// up/down state machine stands, and the kind of a physics event.
#pragma once

#include "engine/core/reflect.h"

namespace trickshot {

// PlayOnce: up once; PlayLoopOnce: up, wait, down; Loop: up, wait, down, wait, repeated.
enum class MovementPlayMode { PlayOnce = 0, PlayLoopOnce = 1, Loop = 2 };

// "Up" is the way from the start pose to the target pose, "down" the way back; MoveUpWait is the
// pause before moving up and MoveDownWait the pause before moving down.
enum class MovementState { None = 0, MoveUp = 1, MoveUpWait = 2, MoveDown = 3, MoveDownWait = 4 };

// Declared for the movers' trigger relays; not used by them.
enum class PhysicsEventType { Enter = 0, Stay = 1, Exit = 2 };

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::MovementPlayMode, "PlayOnce", "PlayLoopOnce", "Loop")
TRICKSHOT_ENUM_NAMES(trickshot::MovementState, "None", "MoveUp", "MoveUpWait", "MoveDown", "MoveDownWait")
TRICKSHOT_ENUM_NAMES(trickshot::PhysicsEventType, "Enter", "Stay", "Exit")
