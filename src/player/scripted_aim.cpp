/*
 * Turns a scripted yaw and drag distance into two viewport points. The returned mapper places
 * press and drag as world points at the height of the player's start point, or at his own height
 * if he has none, then projects both through the camera. The control scheme only decides where the
 * two world points lie.
 */
#include "src/player/scripted_aim.h"

#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "src/game/game_controller.h"
#include "src/game/game_manager.h"
#include "src/game/game_settings.h"
#include "src/player/player_controller.h"

#include <cmath>

namespace trickshot {

namespace {
constexpr float kDragEndAhead = 3;  // world units in front of the player, clear of his body
}

engine::AimMapper MakeScriptedAimMapper() {
  return [](float yawDegrees, float distance, engine::Vec2& pressViewport, engine::Vec2& dragViewport) {
    GameManager* manager = GameManager::Existing();
    GameController* controller = GameManager::CurrentGameController();
    PlayerController* player = controller ? controller->playerController.get() : nullptr;
    if (controller && !player) player = controller->FindPlayer();
    engine::Camera* camera = manager && manager->mainCamera ? manager->mainCamera.get() : engine::Camera::main();
    if (!player || !camera) return false;
    const float yaw = glm::radians(yawDegrees);
    // Yaw 0 aims along +z and yaw 90 along +x.
    const engine::Vec3 aim(std::sin(yaw), 0, std::cos(yaw));
    engine::Vec3 origin = player->transform().position();
    origin.y = player->startPoint ? player->startPoint->transform().position().y : origin.y;
    engine::Vec3 press, drag;
    if (manager->useNewAimControlls) {
      engine::Vec3 forward = player->transform().forward();
      forward.y = 0;
      forward = engine::math::SafeNormalize(forward);
      // With forward +z, a centre distance of 1, yaw 90 and distance 2, relative to the origin,
      // drag is (3,0,0) and press (1,0,1). The stick centre is then (1,0,0), and the drag measured
      // from it is (2,0,0).
      drag = origin + aim * kDragEndAhead;
      // The press point minus the stick offset behind it is where the drag is measured from.
      press = drag + forward * GameSettings::Player().joystickCenterDistance - aim * distance;
    } else {
      press = drag = origin + aim * distance;
    }
    const engine::Vec3 p = camera->WorldToViewportPoint(press);
    const engine::Vec3 d = camera->WorldToViewportPoint(drag);
    pressViewport = {p.x, p.y};
    dragViewport = {d.x, d.y};
    return true;
  };
}

}  // namespace trickshot
