/*
 * Places a blood splash on a struck body and starts it. BloodParent picks the body part the splash
 * should hang on, PlayBlood takes an effect from the pool and puts it there. They share no state:
 * the caller passes the result of the first to the second, and null is accepted as "no parent".
 */
#include "src/characters/blood.h"

#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "src/foundation/object_pool.h"
#include "src/foundation/particle_fx_basic.h"
#include "src/game/game_settings.h"
#include "src/game/layer_manager.h"

#include <limits>

namespace trickshot {

namespace math = engine::math;

engine::SceneObject* BloodParent(const engine::Vec3& point, const engine::Vec3& normal,
                                 const std::function<bool(const engine::SceneObject&)>& isOwnPart,
                                 const std::vector<engine::Handle<engine::Rigidbody>>& parts) {
  // The ray starts 0.2 outside the surface and is 1.2 long, so it reaches 1.0 behind the point.
  // Without a layer manager there is no mask to cast with, and the nearest part is used instead.
  if (LayerManager* layers = LayerManager::Instance())
    for (const engine::RaycastHit& hit :
         engine::Physics::RaycastAll(point + normal * 0.2f, -normal, 1.2f, layers->CharacterLayerMask()))
      if (hit.collider && !hit.collider->isTrigger() && isOwnPart(hit.collider->sceneObject()))
        return &hit.collider->sceneObject();
  engine::SceneObject* nearest = nullptr;
  float best = std::numeric_limits<float>::max();
  for (const auto& h : parts)
    if (engine::Rigidbody* body = h.get()) {
      const float d = math::SqrMagnitude(body->transform().position() - point);
      if (!nearest || d < best) {
        best = d;
        nearest = &body->sceneObject();
      }
    }
  return nearest;
}

ParticleFXBasic* PlayBlood(const engine::Vec3& point, engine::SceneObject* parent, bool isBoss) {
  if (!GameSettings::InGame().showBlood) return nullptr;
  ParticleFXBasic* fx = isBoss ? ObjectPool::GetBossBloodFX() : ObjectPool::GetBloodSplatterFX();
  if (!fx) return nullptr;  // the pool reports its own absence
  engine::Transform& t = fx->transform();
  // The parent comes first: the scale set next is local to it, and a reused effect may still carry
  // the values of its last use.
  t.SetParent(parent ? &parent->transform() : nullptr, true);
  t.SetLocalScale(engine::Vec3(1));
  t.SetPosition(point);
  if (math::SqrMagnitude(point) > 1e-8f) t.SetForward(math::SafeNormalize(point));
  fx->Play();
  return fx;
}

}  // namespace trickshot
