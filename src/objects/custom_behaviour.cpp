/*
 * Builds a log prefix such as "Level 1: Crate", or just "Crate" when no Level is found above the
 * node.
 */
#include "src/objects/custom_behaviour.h"

#include "engine/core/scene_object.h"
#include "src/game/level.h"

namespace trickshot {

std::string CustomBehaviour::Where() const {
  const Level* level = GetComponentInParent<Level>(true);
  return (level ? level->LevelName() + ": " : std::string()) + sceneObject().name();
}

}  // namespace trickshot
