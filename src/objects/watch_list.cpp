/*
 * Finds the level controller and adds bodies to, or removes them from, its list of active ones.
 */
#include "src/objects/watch_list.h"

#include "engine/core/engine.h"
#include "src/game/game_controller.h"
#include "src/game/game_manager.h"

#include <algorithm>

namespace trickshot {

GameController* WatchingController() {
  GameController* controller = GameManager::CurrentGameController();
  return controller ? controller : engine::FindObjectOfType<GameController>();
}

void WatchBody(engine::Rigidbody* body) {
  if (GameController* controller = WatchingController()) controller->AddActiveRigidbody(body);
}

void UnwatchBody(engine::Rigidbody* body) {
  GameController* controller = WatchingController();
  // A null body must stop here: below, it would match each handle whose get() gives null and erase
  // those entries.
  if (!controller || !body) return;
  std::erase_if(controller->activeRigidbodies, [body](const engine::Handle<engine::Rigidbody>& h) { return h.get() == body; });
}

}  // namespace trickshot
