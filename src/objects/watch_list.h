// The level controller's watch list of moving bodies, as the props reach it: the game manager's
// level controller, else the one in the scene (fixture levels have no manager).
#pragma once

#include "engine/physics/rigidbody.h"

namespace trickshot {

class GameController;

// The level controller props report to, or null.
GameController* WatchingController();
// Puts the body on the watch list (once); the loss check waits until it settles.
void WatchBody(engine::Rigidbody* body);
// Takes the body off the watch list, when it is there.
void UnwatchBody(engine::Rigidbody* body);

}  // namespace trickshot
