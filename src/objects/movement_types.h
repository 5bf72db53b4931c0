// The shared enumerations of the moving props, 3D and flat: how an action-started movement ends,
// the state machine's states, and the kinds of physics events a relay reports.
#pragma once

#include "engine/core/reflect.h"

namespace trickshot {

// How a movement started by an action ends.
enum class MovementPlayMode : int {
  PlayOnce = 0,      // up once, stop
  PlayLoopOnce = 1,  // up, wait, down, stop
  Loop = 2,          // up, wait, down, wait, repeated
};

// The state machine of a moving prop. "Up" is the way from the start pose to the target pose,
// "down" the way back; MoveUpWait is the pause before moving up, MoveDownWait before moving down.
enum class MovementState : int {
  None = 0,
  MoveUp = 1,
  MoveUpWait = 2,
  MoveDown = 3,
  MoveDownWait = 4,
};

// Declared for the movers' relays; no mover reads it.
enum class PhysicsEventType : int {
  Enter = 0,
  Stay = 1,
  Exit = 2,
};

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::MovementPlayMode, "PlayOnce", "PlayLoopOnce", "Loop")
TRICKSHOT_ENUM_NAMES(trickshot::MovementState, "None", "MoveUp", "MoveUpWait", "MoveDown", "MoveDownWait")
TRICKSHOT_ENUM_NAMES(trickshot::PhysicsEventType, "Enter", "Stay", "Exit")
