// The aim of scripted input: turns "aim YAW DIST" into the press and drag points a finger would
// use on the screen, through the main camera, for the aim controls in use.
#pragma once

#include "engine/platform/scripted_input.h"

namespace trickshot {

// For the new controls the drag ends 3 units in front of the player along the aim, and the press
// sits where the virtual stick centre makes that drag aim at YAW with a drag of DIST; for the old
// controls press and drag are the point DIST units from the player along the aim. False while the
// level has no player or no camera.
engine::AimMapper MakeScriptedAimMapper();

}  // namespace trickshot
