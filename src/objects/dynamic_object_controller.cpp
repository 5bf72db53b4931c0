/*
 * Drives a prop from three sides: bullets entering as triggers, contacts with other bodies, and
 * direct calls from explosions and buttons. OnValueChanged loads the preset, including the
 * moveForce that bullets use, while Start builds or strips the rope and schedules doCollisions.
 * That flag holds back the two physics callbacks but not BombHit or MakeDynamic. What happens to
 * the body depends on hasRope, which records how the prop was authored and not whether the rope is
 * still whole.
 */
#include "src/objects/dynamic_object_controller.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/collision.h"
#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "src/characters/character.h"
#include "src/game/game_controller.h"
#include "src/game/game_manager.h"
#include "src/game/game_settings.h"
#include "src/game/layer_manager.h"
#include "src/game/level.h"
#include "src/objects/base_object.h"
#include "src/replay/replay_manager.h"

#include <algorithm>

namespace trickshot {

void DynamicObjectController::Reflect(engine::FieldVisitor& v) {
  v.Field("rb", rb);
  v.Field("physicsSettingName", physicsSettingName);
  v.Field("hasRope", hasRope);
  v.Field("lineRenderer", lineRenderer);
  v.Field("lineBoxCollider", lineBoxCollider);
  v.Field("targetsToKill", targetsToKill);
  v.Field("moveForce", moveForce);
  v.Field("applyForceHigher", applyForceHigher);
}

void DynamicObjectController::DeclareMethods(engine::MethodTable& m) {
  CustomBehaviour::DeclareMethods(m);
  // Start invokes this entry by its string, so the name here and the one in Start have to match.
  m.Add("ToggleDoCollision", [this] { ToggleDoCollision(); });
}

void DynamicObjectController::OnValueChanged() {
  engine::Rigidbody* body = EnsureRigidbody();
  // Without a preset name the body still exists by now, and its mass and drag, the surfaces and
  // moveForce keep their values. An unknown name ends the same way, with a warning.
  if (physicsSettingName.empty()) return;
  const DynamicPhysicsSettings* preset = GameSettings::GetDynamicPhysicsSettings(physicsSettingName);
  if (!preset) {
    engine::Log::Warning("DynamicObjectController {}: no physics preset named {}", sceneObject().name(),
                         physicsSettingName);
    return;
  }
  body->SetAngularDrag(preset->angularDrag);
  if (preset->mass > 0) body->SetMass(preset->mass);
  for (engine::Collider* c : GetComponentsInChildren<engine::Collider>(true)) c->SetSharedMaterial(preset->physicMaterial);
  moveForce = preset->moveForce;
  // The rope is added or removed at the start of play (the game never edits outside play).
}

void DynamicObjectController::CleanUp() {
  // The handle can be unset while the component exists, so the node is searched as well. The
  // rope's box is removed through its handle alone.
  if (engine::Rigidbody* body = rb ? rb.get() : GetComponent<engine::Rigidbody>()) engine::Destroy(body);
  if (engine::BoxCollider* box = lineBoxCollider.get()) engine::Destroy(box);
  if (engine::LineRenderer* line = lineRenderer ? lineRenderer.get() : GetComponent<engine::LineRenderer>())
    engine::Destroy(line);
  rb.Reset();
  lineBoxCollider.Reset();
  lineRenderer.Reset();
}

engine::Rigidbody* DynamicObjectController::EnsureRigidbody() {
  if (!rb) rb = GetComponent<engine::Rigidbody>();
  if (!rb) rb = sceneObject().AddComponent<engine::Rigidbody>();
  engine::Rigidbody* body = rb.get();
  // Both flags follow hasRope, which stays true after a cut. Calling this on a prop whose rope has
  // been cut would therefore hold it in the air again.
  body->SetKinematic(hasRope);
  body->SetUseGravity(!hasRope);
  body->SetInterpolate(true);
  body->SetCollisionDetection(engine::CollisionDetection::Continuous);
  return body;
}

void DynamicObjectController::MakeDynamic() {
  engine::Rigidbody* body = rb.get();
  if (!body) return;
  BreakRope();
  // BreakRope returns early on a prop without a rope, so the kinematic flag is cleared here for
  // that case too.
  body->SetKinematic(false);
  AddRigidbodyToList();
}

void DynamicObjectController::BreakRope() {
  if (!hasRope) return;
  if (engine::Rigidbody* body = rb.get()) {
    body->SetKinematic(false);
    body->SetUseGravity(true);
    body->ResetCenterOfMass();
    // A sleeping body is not simulated, so it is woken to begin its fall.
    body->WakeUp();
  }
  // The box is only switched off, so the cut rope stops taking hits while the handle still lets
  // CleanUp and RemoveRope destroy it.
  if (engine::BoxCollider* box = lineBoxCollider.get()) box->SetEnabled(false);
}

GameController* DynamicObjectController::Controller() {
  // A found controller is cached; a failed search is not, so the next call tries again.
  if (!gameController) {
    if (GameManager::HasInstance()) gameController = GameManager::Instance()->gameController;
    if (!gameController) gameController = engine::FindObjectOfType<GameController>();
  }
  return gameController.get();
}

void DynamicObjectController::AddRigidbodyToList() {
  GameController* controller = Controller();
  if (!controller) {
    engine::Log::Warning("DynamicObjectController {}: no level controller to watch the body", sceneObject().name());
    return;
  }
  controller->AddActiveRigidbody(rb.get());
}

void DynamicObjectController::KillTargets() {
  // The blood on targets not hit yet (Character.SpawnBlood) waits for that entry to be public.
  for (auto& target : targetsToKill)
    if (Character* c = target.get()) c->Kill(true);
}

void DynamicObjectController::BombHit(const engine::Vec3& force) {
  if (hasRope) return;
  if (engine::Rigidbody* body = rb.get()) body->AddForce(force, engine::ForceMode::Force);
  AddRigidbodyToList();
  KillTargets();
}

void DynamicObjectController::AddRope() {
  hasRope = true;
  if (!lineRenderer) lineRenderer = GetComponent<engine::LineRenderer>();
  if (!lineRenderer) lineRenderer = sceneObject().AddComponent<engine::LineRenderer>();
  SetUpLine();
  SetUpLineCollider();
}

void DynamicObjectController::RemoveRope() {
  hasRope = false;
  if (engine::LineRenderer* line = lineRenderer ? lineRenderer.get() : GetComponent<engine::LineRenderer>())
    engine::Destroy(line);
  if (engine::BoxCollider* box = lineBoxCollider.get()) engine::Destroy(box);
  lineRenderer.Reset();
  lineBoxCollider.Reset();
}

void DynamicObjectController::SetUpLine() {
  engine::LineRenderer* line = lineRenderer.get();
  if (!line) return;
  line->useWorldSpace = true;
  engine::Vec3 at = transform().position();
  // The points are in world space and fixed at the moment of the call: a prop at (2, 1, 5) gets a
  // line from there to (2, 21, 5), which does not follow later movement.
  const engine::Vec3 points[] = {at, at + engine::Vec3(0, kRopeLength, 0)};
  line->SetPositions(points);
  line->widthMultiplier = kRopeWidth;
  Level* level = nullptr;
  if (GameController* controller = Controller()) level = controller->currentLevel.get();
  // Without a controller, or before it has a current level, the level is looked for among the
  // parents. If no theme or rope material turns up, the line keeps the material it has.
  if (!level) level = GetComponentInParent<Level>(true);
  if (const ColorStyleData* theme = level ? level->CurrentTheme() : nullptr; theme && theme->ropeMaterial)
    line->SetSharedMaterial(theme->ropeMaterial);
}

void DynamicObjectController::SetUpLineCollider() {
  if (lineBoxCollider) return;
  engine::BoxCollider* box = GetComponent<engine::BoxCollider>();
  if (!box) box = sceneObject().AddComponent<engine::BoxCollider>();
  lineBoxCollider = box;
}

void DynamicObjectController::StartedPlayback() {
  if (engine::Rigidbody* body = rb.get()) body->SetKinematic(true);
}

float DynamicObjectController::ImpactLoudness(const engine::Vec3& impulse) {
  // An impulse of length 6 gives 36 x 10 = 360, and (360 - 200) / 300 is about 0.53. The scale
  // starts at a length of about 4.5 and is full at about 7.1.
  return engine::math::InverseLerp(200, 500, glm::dot(impulse, impulse) * 10);
}

void DynamicObjectController::Start() {
  Controller();
  if (hasRope) AddRope();
  else RemoveRope();
  Invoke("ToggleDoCollision", kSettleSeconds);
}

void DynamicObjectController::OnTriggerEnter(engine::Collider& other) {
  if (ReplayManager::isPlayingReplay() || !doCollisions) return;
  LayerManager* layers = LayerManager::Instance();
  if (!layers || other.sceneObject().layer() != layers->bulletLayer) return;
  BreakRope();
  // The bullet that cuts a rope gives no push, and neither do later ones, since hasRope is still
  // true: the prop simply drops. Only a prop authored without a rope is pushed.
  if (!hasRope) {
    engine::Vec3 bulletPosition = other.transform().position();
    // Pushed level, away from the bullet: a prop's origin lies on the floor, and a push from the
    // bullet towards it would press the prop into the floor (or lift it from a low shot).
    engine::Rigidbody* body = rb.get();
    engine::Vec3 away = transform().position() - bulletPosition;
    away.y = 0;
    float length = glm::length(away);
    // An offset of (3, -1, 4) becomes (3, 0, 4), then (0.6, 0, 0.8). A bullet right above or below
    // the origin leaves almost no level offset; skipping the division avoids dividing by zero, and
    // the push is then practically nil.
    if (length > 1e-6f) away /= length;
    engine::Vec3 at = applyForceHigher ? bulletPosition + engine::Vec3(0, kHigherForceOffset, 0) : bulletPosition;
    if (body) body->AddForceAtPosition(away * moveForce, at, engine::ForceMode::Force);
  }
  AddRigidbodyToList();
  KillTargets();
}

void DynamicObjectController::OnCollisionEnter(const engine::Collision& collision) {
  if (ReplayManager::isPlayingReplay() || !doCollisions) return;
  AddRigidbodyToList();
  LayerManager* layers = LayerManager::Instance();
  // Landing on the floor or a wall registers the body but spares the targets; touching something
  // on the dynamic layer kills them.
  if (layers && collision.sceneObject && collision.sceneObject->layer() == layers->dynamicLayer) KillTargets();
  if (collision.collider) {
    if (BaseObject* prop = collision.collider->sceneObject().GetComponentInParent<BaseObject>(true)) {
      // Two kinds of prop stop this one dead: a static one that also kills bullets, and a dynamic
      // one whose body is kinematic, for instance still hanging from its rope.
      bool stopsOnStatic = prop->objectType == ObjectType::StaticObject && prop->killBulletOnHit;
      bool stopsOnHeldDynamic = prop->objectType == ObjectType::DynamicObject && collision.rigidbody &&
                                collision.rigidbody->isKinematic();
      if ((stopsOnStatic || stopsOnHeldDynamic) && rb) {
        // The motion is cleared before the body is pinned, so none is left over if MakeDynamic
        // frees it later.
        rb->SetVelocity(engine::Vec3(0));
        rb->SetAngularVelocity(engine::Vec3(0));
        rb->SetKinematic(true);
      }
    }
  }
  float loudness = ImpactLoudness(collision.impulse);
  // The 0.01 threshold silences light touches. The second sound is for props with targets and is
  // passed the loudness itself, even when that is 0.
  if (loudness > 0.01f) SoundManager::PlaySound(SoundNames::Domino, engine::Vec3(0), 1, 0, ClipCycleMode::InOrder);
  if (!targetsToKill.empty())
    SoundManager::PlaySound(SoundNames::DynamicSmash, engine::Vec3(0), loudness, 0, ClipCycleMode::InOrder);
}

}  // namespace trickshot
