/*
 * Runs a character from its set-up to its fall. OnValueChanged builds the bodies, capsule and part
 * relays; each fixed step AttractorStep decides whether a radio or the route leads, then RouteStep
 * advances the route's clock and moves the body while it is on the route. Hits come in from
 * bullets, bombs, collisions and triggers, and end in Hit, which sets hasBeenHit; that flag stops
 * movement and further hits. The health bar and the rescue sign at the end are small helpers that
 * face the camera.
 */
#include "src/characters/character.h"
#include "src/player/bullet.h"
#include "src/player/player_controller.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/data/instantiate.h"
#include "engine/data/prefab.h"
#include "engine/physics/physics_system.h"
#include "engine/render/camera.h"
#include "src/audio/game_haptics.h"
#include "src/characters/anim_state_hooks.h"
#include "src/characters/attractor_controller.h"
#include "src/characters/blood.h"
#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "src/foundation/object_pool.h"
#include "src/game/color_styles.h"
#include "src/game/game_controller.h"
#include "src/game/game_manager.h"
#include "src/game/game_settings.h"
#include "src/game/layer_manager.h"
#include "src/game/level_assets.h"
#include "src/game/player_data.h"
#include "src/objects/base_object.h"
#include "src/replay/replay_controller.h"
#include "src/replay/replay_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trickshot {

namespace math = engine::math;
using engine::Vec3;
using LevelState = PlayerData::LevelStateEnum;

namespace {

bool LevelIsOver() {
  const LevelState s = PlayerData::LevelState();
  return s == LevelState::Won || s == LevelState::Lost;
}

// Asks the manager first and searches the scene only when it has no current controller, so a level
// run without the manager still finds one. Callers must handle null.
GameController* Controller() {
  if (GameController* c = GameManager::CurrentGameController()) return c;
  return engine::FindObjectOfType<GameController>();
}

// A component of that type name on the object (for the projectile kinds not built yet).
bool HasComponentNamed(const engine::SceneObject& obj, std::string_view typeName) {
  // The name must match exactly, so a component of a derived type with its own name is not found.
  for (const auto& c : obj.components())
    if (!c->IsDestroyed() && typeName == c->TypeName()) return true;
  return false;
}

// A type without a setting gives force 0: the character still falls, just without a push.
float BulletHitForce(BulletType type, bool boss) {
  const BulletSetting* setting = GameSettings::Player().GetBulletSetting(type);
  if (!setting) {
    engine::Log::Warning("No bullet setting for {}; the hit pushes nothing", int(type));
    return 0;
  }
  return boss ? setting->hitForceBoss : setting->hitForce;
}

// Turns at most step x (2 x remaining angle + 270) degrees, so far turns speed up.
engine::Quat TurnTowards(const engine::Quat& from, const engine::Quat& to, float step) {
  // With a step of 0.02 s, a body 90 degrees off turns at most 0.02 x (180 + 270) = 9 degrees, one
  // 10 degrees off at most 0.02 x 290 = 5.8.
  const float angle = math::Angle(from, to);
  return math::RotateTowards(from, to, step * (2 * angle + 270));
}

}  // namespace

void Waypoint::Reflect(engine::FieldVisitor& v) {
  v.Field("position", position);
  v.Field("idleDuration", idleDuration);
  v.Field("walkToNextDuration", walkToNextDuration);
  v.Field("dance", dance);
  v.Field("wave", wave);
}

// ---------------------------------------------------------------------------------------------
// CharecterPart

void CharecterPart::OnEnable() { previousPosition = transform().position(); }

// Despite its name this is a squared distance since the last LateUpdate, not divided by time: a
// part that moved 0.1 gives 0.01. The threshold that Character::IsMoving compares it with is in
// the same measure.
void CharecterPart::FixedUpdate() { moveVelocity = math::SqrMagnitude(transform().position() - previousPosition); }

// Taken at the end of the frame, so the fixed steps of the next frame measure against where this
// one left the part.
void CharecterPart::LateUpdate() { previousPosition = transform().position(); }

// The part decides nothing itself; it passes the contact on to the character that subscribed in
// SubscribeParts.
void CharecterPart::OnCollisionEnter(const engine::Collision& collision) {
  onCollisionEvent(collision, engine::ContactPhase::Enter, *this);
}

// ---------------------------------------------------------------------------------------------
// Character: validation and lifecycle

void Character::Reflect(engine::FieldVisitor& v) {
  // bossHealth is among the fields, but Start sets it back to bossHealthMax for a boss, so a
  // stored value does not last into play.
  v.Field("characterType", characterType);
  v.Field("behaviourState", behaviourState);
  v.Field("waypointMode", waypointMode);
  v.Field("waypointSyncing", waypointSyncing);
  v.Field("waypoints", waypoints);
  v.Field("isBoss", isBoss);
  v.Field("bossHealthMax", bossHealthMax);
  v.Field("bossHealth", bossHealth);
  v.Field("bossScale", bossScale);
  v.Field("shouldMove", shouldMove);
  v.Field("waitForButtonInput", waitForButtonInput);
  v.Field("direction", direction);
}

void Character::DeclareMethods(engine::MethodTable& table) {
  CustomBehaviour::DeclareMethods(table);
  // QueueSwitchOff and CancelSwitchOff reach this method through its name, so the string here and
  // the ones there must stay the same.
  table.Add("DisableTargetAttractor", [this] { DisableTargetAttractor(); });
}

// Builds what the character needs on its object and may run again: components are ensured rather
// than added, lists are cleared first and old part relays are destroyed. Awake calls it when the
// root body or the parts are missing.
void Character::OnValueChanged() {
  shouldMove = true;
  // The scale has to be set before the capsule is measured, because the world bounds and the lossy
  // scale below both depend on it.
  transform().SetLocalScale(Vec3(isBoss ? bossScale : 1.0f));
  engine::SceneObject& self = sceneObject();
  engine::Rigidbody* root = self.EnsureComponent<engine::Rigidbody>();
  // The root body is moved by MovePosition along the route, so gravity must not pull on it; the
  // limbs get their gravity separately below.
  root->SetKinematic(false);
  root->SetUseGravity(false);
  root->SetInterpolate(true);
  rb = root;

  smr.clear();
  // The rescue sign is left out so that the outline and the white flash, which go through smr, do
  // not touch it.
  for (engine::MeshRenderer* r : self.GetComponentsInChildren<engine::MeshRenderer>(true))
    if (r->sceneObject().name() != "RescueSign") smr.push_back(r);

  engine::CapsuleCollider* capsule = self.EnsureComponent<engine::CapsuleCollider>();
  capsule->SetEnabled(true);
  engine::Bounds meshBounds{};
  bool haveBounds = false;
  for (auto& h : smr) {
    engine::MeshRenderer* r = h.get();
    if (!r || !r->HasGeometry()) continue;
    const engine::Bounds b = r->worldBounds();
    if (!haveBounds) meshBounds = b;
    else meshBounds.Encapsulate(b);
    haveBounds = true;
  }
  if (haveBounds) {
    const Vec3 scale = transform().lossyScale();
    const Vec3 centre = transform().InverseTransformPoint(meshBounds.center);
    capsule->SetCenter(centre);
    // The bounds are in world units and the capsule's height is local, hence the division: half a
    // height of 0.9 at a scale of 1.5 gives 1.8 / 1.5 = 1.2. The lower limit keeps a flat scale
    // from dividing by zero.
    capsule->SetHeight(2 * meshBounds.extents.y / std::max(1e-4f, std::abs(scale.y)));
    capsule->SetRadius(0.4f);
  }
  // As a trigger the capsule reports overlaps to OnTriggerEnter without pushing anything; solid
  // contacts of the limbs come through the part relays.
  capsule->SetTrigger(true);
  box = capsule;

  anim = self.GetComponentInChildren<engine::Animator>(true);
  if (anim) anim->applyRootMotion = true;

  rigidbodies.clear();
  characterParts.clear();
  for (engine::Rigidbody* body : self.GetComponentsInChildren<engine::Rigidbody>(true)) {
    // The root must be skipped: it would otherwise become kinematic and be treated as a limb when
    // the body falls. The limbs stay kinematic, led by the animation, until MakePartsDynamic lets
    // them go.
    if (body == root) continue;
    body->SetKinematic(true);
    body->SetUseGravity(true);
    body->SetInterpolate(true);
    engine::SceneObject& partObject = body->sceneObject();
    for (CharecterPart* old : partObject.GetComponents<CharecterPart>()) engine::Destroy(old);
    characterParts.push_back(partObject.AddComponent<CharecterPart>());
    rigidbodies.push_back(body);
  }
  SubscribeParts();

  // The game never runs outside play, so only a new default waypoint takes the character's place.
  if (waypoints.empty()) waypoints.push_back(Waypoint{transform().position()});

  // The mesh name overrides the stored type: one containing "Hostage" makes a hostage, any other
  // name a target. Without a prop or a mesh name the stored type stays.
  if (BaseObject* prop = GetComponent<BaseObject>(); prop && !prop->meshName.empty())
    characterType = prop->meshName.find("Hostage") != std::string::npos ? CharacterTypeEnum::Hostage
                                                                        : CharacterTypeEnum::Target;
  if (engine::BoxCollider* extra = GetComponent<engine::BoxCollider>()) engine::Destroy(extra);

  // The hostage's sign comes with the template as a plain mesh; its behaviour is added here.
  for (engine::Transform* child : transform().children())
    if (engine::Transform* sign = child->Find("RescueSign")) sign->sceneObject().EnsureComponent<RescueSign>();
}

void Character::SubscribeParts() {
  // The callbacks hold a plain pointer to this character, so they must be unsubscribed before it
  // goes; OnDestroy does that with the ids kept here.
  partSubscriptions_.clear();
  for (auto& h : characterParts)
    if (CharecterPart* part = h.get())
      partSubscriptions_.push_back(part->onCollisionEvent.Subscribe(
          [this](const engine::Collision& c, engine::ContactPhase phase, CharecterPart& p) {
            OnCharacterPartCollision(c, phase, p);
          }));
}

// Resetting the handles matters as much as destroying the components: an empty rb is what tells
// Awake to build the character again.
void Character::CleanUp() {
  if (box) engine::Destroy(box.get());
  if (rb) engine::Destroy(rb.get());
  box.Reset();
  rb.Reset();
}

// Leaves a route character walking or pausing at its first waypoint, and one that waits for a
// button idle and off its route. The animator's flags are not set here; Start derives them from
// behaviourState.
void Character::Awake() {
  if (!rb || characterParts.empty()) OnValueChanged();
  else SubscribeParts();
  behaviourState = BehaviourState::Idle;
  isOnWaypoints = false;
  if (!waitForButtonInput) StartWalking();
}

void Character::Start() {
  anim = GetComponentInChildren<engine::Animator>(true);
  if (anim) {
    anim->applyRootMotion = true;
    // The shipped controllers carry the parameters but name no hooks: a random idle variant and
    // start offset keep neighbours out of step.
    RegisterCharacterStateHooks();
    if (anim->HasState("Idle") && anim->HasParameter("IdleVariant"))
      anim->AddStateHook("Idle", std::make_shared<RandomAnimInBlendTree>("IdleVariant", 0, 2));
    if (anim->HasParameter("CycleOffset"))
      for (const char* state : {"Idle", "Walk"})
        if (anim->HasState(state)) anim->AddStateHook(state, std::make_shared<RandomTimeOnPlay>("CycleOffset"));
  }
  SetBool("IsMoving", behaviourState == BehaviourState::Moving);
  SetBool("IsBoss", isBoss);
  const ColorStyleData* theme = nullptr;
  // The highlight colour comes from the level's theme; with no controller or no theme the default
  // stays. DoOutline and UpdateOutline use it later.
  if (GameController* c = Controller()) theme = c->GetCurrentColorStyleData();
  if (theme) highlightColor = theme->characterHighlightColor;
  // A character with a single waypoint gets no position from RouteStep, so the place it returns to
  // after a radio is set here.
  if (waypoints.size() == 1) currentWaypointPosition = waypoints[0].position;
  if (isBoss) {
    bossHealth = bossHealthMax;
    LevelAssets* assets = LevelAssets::Instance();
    if (assets && assets->healthBar && assets->healthBar->root()) {
      // The bar is an object of its own that follows the boss, which is why OnDisable has to
      // destroy it explicitly.
      if (engine::SceneObject* copy = engine::Instantiate(*assets->healthBar->root())) {
        HealthBar* bar = copy->EnsureComponent<HealthBar>();
        bar->SetHealth(1);
        bar->SetTarget(this);
        healthBar = bar;
      }
    } else {
      engine::Log::Warning("{}: no health bar template; the boss shows no health", sceneObject().name());
    }
  }
  bool first = true;
  for (auto& h : smr) {
    engine::MeshRenderer* r = h.get();
    if (!r || r->sharedMaterials().empty()) continue;
    engine::Material* own = r->material();
    if (!own) continue;
    // The first mesh's emission becomes the resting colour of all meshes, since SetEmission writes
    // one colour to every mesh and the flash must return to it.
    if (first) emissionColorStart = own->GetColor("_EmissionColor");
    first = false;
    own->SetColor("_EmissionColor", emissionColorStart);
  }
}

void Character::OnDisable() {
  if (healthBar) engine::Destroy(&healthBar->sceneObject());
  healthBar.Reset();
}

void Character::OnDestroy() {
  // Blood splashes hang on the limbs while they play. They go back to their pools here, or they
  // would be destroyed together with the body.
  ObjectPool* pools = ObjectPool::HasInstance() ? ObjectPool::Instance() : nullptr;
  for (ParticleFXBasic* fx : sceneObject().GetComponentsInChildren<ParticleFXBasic>(true)) {
    // The effect's own name chooses the pool, so the name of the boss's splash has to contain
    // "Boss" for it to return to the pool it came from.
    const bool boss = fx->sceneObject().name().find("Boss") != std::string::npos;
    ObjectPool::FxPool* pool = pools ? (boss ? pools->bloodBossFxs.get() : pools->bloodSplatterFxs.get()) : nullptr;
    if (pool) pool->ReturnObject(fx);
  }
  for (size_t i = 0; i < characterParts.size() && i < partSubscriptions_.size(); ++i)
    if (CharecterPart* part = characterParts[i].get()) part->onCollisionEvent.Unsubscribe(partSubscriptions_[i]);
  partSubscriptions_.clear();
}

// ---------------------------------------------------------------------------------------------
// Route

void Character::StartWalking() {
  // Clearing this flag lets FixedUpdate run and makes later button presses do nothing, as
  // OnActionFromButton asks for it.
  waitForButtonInput = false;
  isOnWaypoints = true;
  hasOutline = false;
  outlineAlpha = 0;
  currentWaypoint = 0;
  nextWaypoint = 1;
  // Both clocks start together, so whichever state is chosen below begins at time zero. With a
  // first pause of 2 s the character stands for 2 s and then sets off; with no pause it walks at
  // once.
  idleStartTime = walkStartTime = float(engine::Time::time());
  // Where the route stands before its first step: a character lured during its first pause
  // comes back here.
  if (!waypoints.empty()) currentWaypointPosition = waypoints[0].position;
  currentWaypointRotation = transform().rotation();
  if (waypoints.size() > 1)
    behaviourState = waypoints[0].idleDuration > std::numeric_limits<float>::min() ? BehaviourState::Idle
                                                                                   : BehaviourState::Moving;
  else
    behaviourState = BehaviourState::Idle;
}

void Character::SetToIdle() {
  behaviourState = BehaviourState::Idle;
  SetBool("IsMoving", false);
}

void Character::OnActionFromButton() {
  if (!isOnWaypoints && waitForButtonInput) StartWalking();
}

// Seconds since the current pause or walk began. AttractorStep stores it when the character leaves
// the route, and RejoinRoute uses it to set the clocks back.
float Character::GetT() const {
  const float now = float(engine::Time::time());
  return now - (behaviourState == BehaviourState::Idle ? idleStartTime : walkStartTime);
}

// One part below the threshold is enough for false, so the whole body has to be moving. A
// character with no live parts counts as moving.
bool Character::IsMoving() const {
  const float kill = GameSettings::InGame().characterKillVelocity;
  for (const auto& h : characterParts)
    if (const CharecterPart* part = h.get(); part && part->moveVelocity < kill) return false;
  return true;
}

void Character::FixedUpdate() {
  if (!shouldMove || waitForButtonInput || hasBeenHit) return;
  if (ReplayManager::isPlayingReplay()) return;
  const float now = float(engine::Time::time());
  const float step = engine::Time::fixedDeltaTime();
  // The order matters: AttractorStep settles the target, whether the character is on its route and
  // where it goes off it, and RouteStep reads all three in the same step.
  AttractorStep(now, step);
  RouteStep(now, step);
}

// Makes n the current waypoint and works out the next one; it needs at least two waypoints, which
// both callers check. Ping-pong over three points: arriving at 2 going up would give 3, so next
// becomes 1 and the direction turns to -1. Arriving at 0 going down would give -1, so next becomes
// 1 and the direction turns up again.
void Character::GoToWaypoint(int n) {
  const int count = int(waypoints.size());
  currentWaypoint = n;
  if (waypointMode == WaypointMode::PingPong) {
    nextWaypoint = n + direction;
    if (nextWaypoint < 0) {
      nextWaypoint = 1;
      direction = -direction;
    } else if (nextWaypoint >= count) {
      nextWaypoint = count - 2;
      direction = -direction;
    }
  } else {
    // In the other mode the route is a ring: with three points, 2 is followed by 0. An index past
    // the end starts again at 0.
    if (n >= count) currentWaypoint = n = 0;
    nextWaypoint = n + 1 >= count ? 0 : n + 1;
  }
}

void Character::InRangeOfAttractor(AttractorController* attractor) {
  if (!attractor) return;
  // A radio counts once per step however often it reports. AttractorStep empties the list each
  // time, so a radio has to report again in every step to stay in range.
  for (const auto& h : touchedAttractors)
    if (h.get() == attractor) return;
  touchedAttractors.emplace_back(attractor);
}

void Character::AttractorStep(float now, float step) {
  engine::Rigidbody* body = rb.get();
  const Vec3 at = body ? body->position() : transform().position();
  // A radio that was destroyed or went off is dropped first, so another one can be chosen in this
  // same step.
  if (AttractorController* t = targetAttractor.get(); !t || !t->TriggerActive()) targetAttractor.Reset();

  // The radios that reached the character in the last step and are on, nearest first. The one it
  // just switched off does not count (choosing it would take one of its points for nothing).
  lastFrameTouchedAttractors = touchedAttractors;
  std::vector<AttractorController*> lit;
  for (const auto& h : lastFrameTouchedAttractors)
    if (AttractorController* a = h.get(); a && a->TriggerActive() && a != lastDisabledAttractor.get()) lit.push_back(a);
  // At equal distance the stable sort keeps the order in which the radios reported.
  std::stable_sort(lit.begin(), lit.end(), [&](AttractorController* a, AttractorController* b) {
    return glm::distance(at, a->transform().position()) < glm::distance(at, b->transform().position());
  });
  // A new radio is chosen only while there is no target, so a nearer one does not pull the
  // character away from the one it is heading for. Asking for the point also takes it, which is
  // another reason to ask once.
  if (!lit.empty() && !targetAttractor) {
    targetAttractor = lit.front();
    targetInteractionPoint = lit.front()->GetClosestInteractionPoint(at);
    // The route state is saved only on leaving the route. A character already off it, going from
    // one radio to another or walking back, keeps the first record and still returns to the right
    // place.
    if (isOnWaypoints) {
      isOnWaypoints = false;
      returnPosition = currentWaypointPosition;
      returnWaypointIdx = currentWaypoint;
      returnBehaviourState = behaviourState;
      returnWaypointTime = GetT();
      returnDirection = direction;
      currentAttractorPosition = at;
      wantedAttractorRotation = body ? body->rotation() : transform().rotation();
      engine::Log::Detail("isOnWaypoints");
    }
  }
  touchedAttractors.clear();
  if (targetAttractor && targetAttractor.get() == lastDisabledAttractor.get()) targetAttractor.Reset();

  const engine::Vec2 limits = GameSettings::InGame().characterWalkSpeedLimits;
  // Off the route the character walks at the middle of its speed limits: limits of 1 and 3 would
  // give 2 units a second.
  const float walk = math::Lerp(limits.x, limits.y, 0.5f);
  auto faceAlong = [&](Vec3 offset) {
    // Height is dropped so that the body stays upright, and a tiny offset keeps the last rotation
    // because it has no usable direction.
    offset.y = 0;
    if (glm::length(offset) > 0.001f) wantedAttractorRotation = math::LookRotation(offset);
  };
  AttractorController* target = targetAttractor.get();
  // While lastDisabledAttractor is set no radio is followed: a character that just switched one
  // off walks back first. The handle is cleared when the route is taken up again.
  if (target && !lastDisabledAttractor && !isOnWaypoints) {
    if (glm::distance(at, targetInteractionPoint) <= 0.1f) {
      // Its interaction: it stands at its point facing the radio and dances to it.
      QueueSwitchOff(*target);
      SetBool("IsMoving", false);
      SetBool("Dance", true);
      faceAlong(target->transform().position() - at);
    } else {
      SetBool("IsMoving", true);
      SetBool("Dance", false);
      // Off its point the waiting time is lost, and the full duration starts again on arrival.
      CancelSwitchOff();
    }
    currentAttractorPosition = math::MoveTowards(at, targetInteractionPoint, walk * step);
    // This comes after the turn towards the radio above and replaces it while the body still
    // moves. Once it stands exactly on its point the offset is zero, and the turn towards the
    // radio holds.
    faceAlong(currentAttractorPosition - at);
    SetWalkSpeed(walk);
    MoveOffRoute(step);
    return;
  }
  // From here on no radio is being followed, so a pending switch-off must not fire.
  CancelSwitchOff();
  if (isOnWaypoints) return;
  // Back to where it left the route.
  SetBool("Dance", false);
  // Walks straight to the stored place rather than along the waypoints, at most walk x step per
  // step: 2 units a second at 0.02 s is 0.04.
  currentAttractorPosition = math::MoveTowards(at, returnPosition, walk * step);
  if (glm::distance(at, returnPosition) > 0.01f) {
    faceAlong(currentAttractorPosition - at);
    SetBool("IsMoving", true);
    SetWalkSpeed(walk);
    MoveOffRoute(step);
    return;
  }
  SetBool("IsMoving", false);
  MoveOffRoute(step);
  // A character that syncs waits here for its route's clock to come by; one that stands still
  // (a single waypoint) has no clock to wait for.
  if (!waypointSyncing || waypoints.size() < 2) RejoinRoute(now);
}

void Character::MoveOffRoute(float step) {
  engine::Rigidbody* body = rb.get();
  // The turn starts from the body's actual rotation, so a change of target gives a smooth turn
  // instead of a jump.
  const engine::Quat from = body ? body->rotation() : transform().rotation();
  const engine::Quat turned = TurnTowards(from, wantedAttractorRotation, step);
  if (body) {
    body->MovePosition(currentAttractorPosition);
    body->MoveRotation(turned);
  } else {
    transform().SetPositionAndRotation(currentAttractorPosition, turned);
  }
}

// Puts the route back as it was when the character left it: state, direction, waypoint and time
// within the segment. Clearing lastDisabledAttractor also allows radios to lure it again.
void Character::RejoinRoute(float now) {
  isOnWaypoints = true;
  lastDisabledAttractor.Reset();
  currentWaypointPosition = returnPosition;
  SetBool("Dance", false);
  // With a single waypoint there is no segment or clock to restore; the character just stands.
  if (waypoints.size() < 2) {
    SetBool("IsMoving", false);
    return;
  }
  behaviourState = returnBehaviourState;
  // The direction has to be restored before GoToWaypoint, which works out the next waypoint from
  // it.
  direction = returnDirection;
  GoToWaypoint(returnWaypointIdx);
  engine::Rigidbody* body = rb.get();
  engine::Quat rotation = body ? body->rotation() : transform().rotation();
  Vec3 look = waypoints[size_t(nextWaypoint)].position - waypoints[size_t(currentWaypoint)].position;
  look.y = 0;
  if (math::SqrMagnitude(look) > 1e-8f) rotation = math::LookRotation(look);
  currentWaypointRotation = rotation;
  if (body) {
    body->MovePosition(returnPosition);
    body->MoveRotation(rotation);
  } else {
    transform().SetPositionAndRotation(returnPosition, rotation);
  }
  // Shifts the clocks so the time spent at the radio does not count: 1.2 s into a walk and back at
  // 50 gives a start of 48.8, and the walk goes on from 1.2 s.
  idleStartTime = walkStartTime = now - returnWaypointTime;
  SetBool("IsMoving", behaviourState == BehaviourState::Moving);
  if (behaviourState == BehaviourState::Idle) SetBool("Dance", waypoints[size_t(currentWaypoint)].dance);
}

void Character::QueueSwitchOff(AttractorController& target) {
  // The flag guards against queueing once per step, since AttractorStep calls this for as long as
  // the character stands at its point.
  if (isDisablingTargetAttractor) return;
  // An OnForever radio is queued even when characters may not switch it off. When the time is up,
  // DisableTargetAttractor lets go of it as a target either way, so the character returns to its
  // route.
  if (target.SelectedPlayMode() != AttractorController::PlayMode::OnForever && !target.CharacterCanDeactivate()) return;
  isDisablingTargetAttractor = true;
  Invoke("DisableTargetAttractor", target.CharacterDeactivatesDuration());
}

// Clears the flag and the pending call together; a flag left set would keep QueueSwitchOff from
// starting again.
void Character::CancelSwitchOff() {
  if (!isDisablingTargetAttractor) return;
  isDisablingTargetAttractor = false;
  CancelInvoke("DisableTargetAttractor");
}

void Character::DisableTargetAttractor() {
  // Runs from the timer, so the character may have fallen or the replay may have begun since it
  // was queued.
  if (hasBeenHit || ReplayManager::isPlayingReplay()) return;
  // Remembered before the target is reset: this handle keeps AttractorStep from choosing the same
  // radio again and sends the character back to its route.
  lastDisabledAttractor = targetAttractor;
  if (AttractorController* target = targetAttractor.get()) target->CharacterDisableTrigger();
  targetAttractor.Reset();
  CancelSwitchOff();
}

void Character::RouteStep(float now, float step) {
  const int count = int(waypoints.size());
  // A route needs two waypoints; GoToWaypoint and the segment code below rely on this check.
  if (count < 2) return;
  currentWaypoint = std::clamp(currentWaypoint, 0, count - 1);
  nextWaypoint = std::clamp(nextWaypoint, 0, count - 1);
  // Coming back from a radio: without syncing the character takes up its route where it left it
  // once it is back there. Off the route the clock runs on, but the body and the animator are
  // the radio's business.
  const bool returning = !isOnWaypoints && !targetAttractor;
  if (returning && !waypointSyncing && glm::distance(returnPosition, currentAttractorPosition) <= 0.1f) RejoinRoute(now);
  auto animate = [&](const char* name, bool value) {
    if (isOnWaypoints) SetBool(name, value);
  };
  if (behaviourState == BehaviourState::Moving) {
    const Waypoint& from = waypoints[size_t(currentWaypoint)];
    const Waypoint& to = waypoints[size_t(nextWaypoint)];
    // The duration belongs to the segment and is stored at its lower end. Going back from waypoint
    // 2 to 1 therefore uses the value of 1, the same as going from 1 to 2. The minimum keeps the
    // divisions below from dividing by zero.
    const float d = std::max(1e-4f, direction < 0 ? to.walkToNextDuration : from.walkToNextDuration);
    const float t = now - walkStartTime;
    // The position follows from the clock and is not added up step by step: from x 0 to 10 in 4 s,
    // it is 2.5 after 1 s. This is what lets the route run on while the character is at a radio.
    wantedWaypointPosition = math::Lerp(from.position, to.position, math::Clamp01(t / d));
    currentWaypointPosition = wantedWaypointPosition;
    Vec3 look = to.position - from.position;
    look.y = 0;
    if (math::SqrMagnitude(look) > 1e-8f) wantedWaypointRotation = math::LookRotation(look);
    engine::Rigidbody* body = rb.get();
    const engine::Quat bodyRotation = body ? body->rotation() : transform().rotation();
    currentWaypointRotation = TurnTowards(bodyRotation, wantedWaypointRotation, step);
    // Syncing: the route's clock takes the character back where it has got to, once it passes by.
    if (!isOnWaypoints && !targetAttractor && waypointSyncing &&
        glm::distance(currentWaypointPosition, currentAttractorPosition) <= 0.1f) {
      isOnWaypoints = true;
      lastDisabledAttractor.Reset();
    }
    if (isOnWaypoints) {
      SetBool("IsMoving", true);
      if (body) {
        body->MovePosition(currentWaypointPosition);
        body->MoveRotation(currentWaypointRotation);
      } else {
        transform().SetPositionAndRotation(currentWaypointPosition, currentWaypointRotation);
      }
      // The animation gets the segment's average speed: 10 units in 4 s is 2.5.
      SetWalkSpeed(glm::length(to.position - from.position) / d);
    }
    if (t / d > 1) {
      // Moves on to the waypoint just reached, so currentWaypoint below is already the arrival
      // point.
      GoToWaypoint(nextWaypoint);
      const Waypoint& arrived = waypoints[size_t(currentWaypoint)];
      const float i = arrived.idleDuration;
      // The next phase starts when this one should have ended, not when the step noticed it: a 4 s
      // walk seen at 4.01 s starts the pause 0.01 s back. Otherwise each segment would add a small
      // delay and the route would drift.
      const float segmentEnd = now - (t - d);
      if (i > 0.001f) {
        idleStartTime = segmentEnd;
        behaviourState = BehaviourState::Idle;
        animate("IsMoving", false);
        animate("Dance", arrived.dance);
        doWave = arrived.wave;
        // The wave falls at a random moment that leaves at least a second of the pause: in a 3 s
        // pause, 0 to 2 s from now.
        if (doWave && i > 1) doWaveTime = now + math::Lerp(0.0f, i - 1, engine::Random::value());
        else if (doWave) doWave = false;  // waving needs more than a second of pause
      } else {
        walkStartTime = segmentEnd;
      }
    }
  } else {
    const float t = now - idleStartTime;
    const float i = waypoints[size_t(currentWaypoint)].idleDuration;
    if (doWave && now > doWaveTime) {
      doWave = false;
      if (anim && isOnWaypoints) anim->SetTrigger("Wave");
    }
    // The test for no pause comes first, which also keeps the division from meeting zero.
    if (i <= 0 || t / i > 1) {
      // The overshoot carries over as at the end of a walk: a 2 s pause noticed at 2.01 s starts
      // the walk 0.01 s back.
      walkStartTime = now - (t - std::max(0.0f, i));
      behaviourState = BehaviourState::Moving;
      animate("IsMoving", true);
    }
  }
}

void Character::SetWalkSpeed(float w) {
  const InGameSettings& s = GameSettings::InGame();
  // A boss's speed is divided by its scale before it is measured against the boss limits, so 3 at
  // a scale of 1.5 counts as 2. With limits of 1 and 3 that gives a blend of 0.5.
  if (isBoss) w /= std::max(1e-4f, bossScale);
  const engine::Vec2 limits = isBoss ? s.bossWalkSpeedLimits : s.characterWalkSpeedLimits;
  if (anim) anim->SetFloat("WalkBlend", math::Clamp01(math::InverseLerp(limits.x, limits.y, w)));
}

void Character::SetBool(const char* name, bool value) {
  if (anim) anim->SetBool(name, value);
}

// ---------------------------------------------------------------------------------------------
// Outline and flash

void Character::Update() {
  // The outline and the flash run per frame while movement runs per fixed step; both rest during
  // the replay.
  if (ReplayManager::isPlayingReplay()) return;
  const float dt = engine::Time::deltaTime();
  UpdateOutline(dt);
  if (whiteFlash) UpdateWhiteFlash(dt);
}

void Character::DoOutline() {
  if (hasOutline || hasBeenHit) return;
  const InGameSettings& s = GameSettings::InGame();
  // The timer is worked out from the present alpha, so an outline called back in the middle of its
  // fade-out goes on from there: alpha 0.3 of 0.6 with a 0.4 s fade-in starts at 0.2 s.
  outlineFadeTimer = outlineAlpha / std::max(1e-4f, s.characterOutlineTargetAlpha) * s.characterOutlineFadeInTime;
  ColorStyles* styles = ColorStyles::Instance();
  std::shared_ptr<engine::Material> highlight = styles ? styles->characterHighlightMaterial : nullptr;
  if (!highlight) engine::Log::Warning("{}: no character highlight material; the outline is not drawn", name());
  for (auto& h : smr) {
    engine::MeshRenderer* r = h.get();
    // A mesh that is still fading out already has its second slot and must not get another.
    if (!r || !highlight || r->sharedMaterials().size() != 1) continue;
    std::vector<engine::MaterialPtr> slots = r->sharedMaterials();
    // Each mesh gets its own copy, so fading this character leaves the shared highlight material
    // and other characters as they are.
    slots.push_back(highlight->Clone());
    slots.back()->SetColor("_Color", highlightColor);
    r->SetSharedMaterials(std::move(slots));
  }
  hasOutline = true;
}

void Character::RemoveOutline() {
  if (!hasOutline) return;
  const InGameSettings& s = GameSettings::InGame();
  hasOutline = false;
  // The alpha is turned into fade-out time in the same way, but this timer runs down to zero in
  // UpdateOutline.
  outlineFadeTimer = outlineAlpha / std::max(1e-4f, s.characterOutlineTargetAlpha) * s.characterOutlineFadeOutTime;
}

void Character::UpdateOutline(float dt) {
  const InGameSettings& s = GameSettings::InGame();
  bool changed = false;
  if (hasOutline && outlineFadeTimer < s.characterOutlineFadeInTime) {
    outlineFadeTimer += dt;
    outlineAlpha = outlineFadeTimer / std::max(1e-4f, s.characterOutlineFadeInTime) * s.characterOutlineTargetAlpha;
    changed = true;
  } else if (!hasOutline && outlineFadeTimer > 0) {
    outlineFadeTimer -= dt;
    outlineAlpha = outlineFadeTimer / std::max(1e-4f, s.characterOutlineFadeOutTime) * s.characterOutlineTargetAlpha;
    changed = true;
  }
  if (changed) {
    highlightColor.a = outlineAlpha;
    for (auto& h : smr)
      if (engine::MeshRenderer* r = h.get(); r && r->sharedMaterials().size() > 1 && r->sharedMaterials()[1])
        r->sharedMaterials()[1]->SetColor("_Color", highlightColor);
  }
  // The extra slot goes only after the fade-out has run down; taking it away in RemoveOutline
  // would cut the outline off at once.
  if (!hasOutline && outlineFadeTimer <= 0) {
    for (auto& h : smr) {
      engine::MeshRenderer* r = h.get();
      if (!r || r->sharedMaterials().size() <= 1) continue;
      std::vector<engine::MaterialPtr> slots = r->sharedMaterials();
      slots.pop_back();
      r->SetSharedMaterials(std::move(slots));
      outlineAlpha = 0;
    }
  }
}

void Character::DoWhiteFlash() {
  // Starts from the dark end even when a flash is running, so a quick second hit flashes again in
  // full.
  whiteFlash = true;
  whiteFlashIn = true;
  whiteFlashTime = 0;
}

void Character::UpdateWhiteFlash(float dt) {
  // bossFlashDuration is the time for one way: at 0.1 s the flash rises for 0.1 s and falls for
  // 0.1 s. A frame of 0.02 s moves it by 0.2.
  const float rate = dt / std::max(1e-4f, GameSettings::InGame().bossFlashDuration);
  whiteFlashTime += whiteFlashIn ? rate : -rate;
  if (whiteFlashTime > 1) {
    whiteFlashTime = 1;
    whiteFlashIn = false;
  } else if (whiteFlashTime <= 0) {
    // Set to exactly zero so that the last SetEmission below writes the resting colour itself.
    whiteFlashTime = 0;
    whiteFlash = false;
  }
  SetEmission(math::Lerp(emissionColorStart, engine::Color::White() * 20.0f, whiteFlashTime));
}

void Character::SetEmission(const engine::Color& c) {
  for (auto& h : smr) {
    engine::MeshRenderer* r = h.get();
    if (!r || r->sharedMaterials().empty()) continue;
    if (engine::Material* own = r->material()) {
      own->SetColor("_EmissionColor", c);
      own->EnableKeyword("_EMISSION");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Hits

bool Character::BossAbsorbedHit() {
  // True means the boss took the hit and lives, and the caller stops there; false means the
  // character falls now. With a health of 3 the first two hits return true and the third returns
  // false. Anyone but a boss gets false with nothing changed.
  if (!isBoss) return false;
  bossHealth -= 1;
  if (healthBar) healthBar->SetHealth(bossHealth / std::max(1e-4f, bossHealthMax));
  SoundManager::PlaySound(SoundNames::BloodSplat);
  if (bossHealth > 0) {
    SoundManager::PlaySound(SoundNames::BossHit);
    DoWhiteFlash();
    return true;
  }
  SoundManager::PlaySound(SoundNames::BossDead);
  return false;
}

void Character::RagdollOn() {
  // The animator has to stop before the limbs turn dynamic, or it would go on posing bones that
  // physics should move. MakePartsDynamic does the physics half.
  if (engine::Animator* a = anim.get()) {
    a->Stop();
    a->SetEnabled(false);
  }
}

// Hands the limbs over to physics and reports them to the controller. stopReporting ends the
// collision reports of the parts; toCharacterLayer moves the limbs to the characters' layer, which
// is skipped when no layer manager gives one.
void Character::MakePartsDynamic(bool stopReporting, bool toCharacterLayer) {
  LayerManager* layers = LayerManager::Instance();
  const int characterLayer = layers ? layers->characterLayer : -1;
  GameController* controller = Controller();
  for (auto& h : rigidbodies) {
    engine::Rigidbody* body = h.get();
    if (!body) continue;
    body->SetUseGravity(true);
    body->SetKinematic(false);
    if (toCharacterLayer && characterLayer >= 0) body->sceneObject().SetLayer(characterLayer);
    if (controller) controller->AddActiveRigidbody(body);
  }
  if (stopReporting)
    for (size_t i = 0; i < characterParts.size() && i < partSubscriptions_.size(); ++i)
      if (CharecterPart* part = characterParts[i].get()) part->onCollisionEvent.Unsubscribe(partSubscriptions_[i]);
}

void Character::HitByBullet(const Vec3& point, const Vec3& normal, const Vec3& bulletDirection, BulletType bulletType) {
  if (ReplayManager::isPlayingReplay() || hasBeenHit || LevelIsOver()) return;
  // Blood comes before the boss check, so a boss that survives the shot bleeds too.
  SpawnBlood(point, normal);
  if (BossAbsorbedHit()) return;
  RagdollOn();
  MakePartsDynamic(true, false);
  const Vec3 force = bulletDirection * BulletHitForce(bulletType, isBoss);
  // The force is added after the limbs became dynamic, because a kinematic body does not react to
  // forces. Every limb gets the full force.
  for (auto& h : rigidbodies)
    if (engine::Rigidbody* body = h.get()) body->AddForce(force);
  Hit(true);
}

void Character::BombHit(const Vec3& force) {
  if (ReplayManager::isPlayingReplay() || hasBeenHit) return;
  // With the setting on, one blast fells a boss whatever its health; with it off, a blast costs
  // one health like a bullet.
  if (!GameSettings::InGame().bombsCanKillBossOnSingleExplosion && BossAbsorbedHit()) return;
  RagdollOn();
  MakePartsDynamic(false, true);
  for (auto& h : rigidbodies)
    if (engine::Rigidbody* body = h.get()) body->AddForce(force);
  Hit(true);
}

// doHit says whether the level controller hears of the fall and the haptic plays; the body falls
// in both cases.
void Character::Kill(bool doHit) {
  if (hasBeenHit || LevelIsOver()) return;
  RagdollOn();
  Hit(doHit);
  MakePartsDynamic(true, true);
}

// Has no check of its own: on a character that has already fallen Hit returns at once, and the
// limbs are still made dynamic.
void Character::ForceKill() {
  RagdollOn();
  Hit(false);
  MakePartsDynamic(true, true);
}

void Character::StartedPlayback() {
  // The live character stops steering itself and animating, so it does not work against what the
  // replay shows.
  shouldMove = false;
  CancelSwitchOff();
  if (anim) anim->SetEnabled(false);
}

void Character::Hit(bool doHit) {
  // The final step of every fall, and it counts once: a second cause in the same moment must not
  // report the character twice.
  if (hasBeenHit) return;
  if (healthBar) healthBar->sceneObject().SetActive(false);
  hasBeenHit = true;
  Vec3 centre = transform().position();
  Vec3 size{0};
  if (engine::CapsuleCollider* capsule = box.get()) {
    const auto [lo, hi] = capsule->bounds();
    // Equal corners mean that the capsule has no bounds to offer; the centre is then taken from
    // its local centre and the size stays zero. This is read before the capsule is switched off
    // below.
    if (lo != hi) {
      centre = (lo + hi) * 0.5f;
      size = hi - lo;
    } else {
      centre = transform().TransformPoint(capsule->center());
    }
    capsule->SetEnabled(false);
  }
  if (anim) anim->SetEnabled(false);
  shouldMove = false;
  CancelSwitchOff();  // a fallen character switches no radio off
  if (doHit) {
    GameHaptics::Haptic(engine::HapticKind::MediumImpact);
    if (GameController* controller = Controller()) {
      if (characterType == CharacterTypeEnum::Hostage) controller->HostageHit();
      else controller->TargetHit(centre, size);
    } else {
      engine::Log::Warning("{} died with no level controller to report to", sceneObject().name());
    }
  }
  // Update lowers a flash only while whiteFlash is set, so the resting emission has to be written
  // here, or a body struck in mid-flash would stay bright.
  whiteFlash = false;
  SetEmission(emissionColorStart);
  SoundManager::PlaySound(SoundNames::BloodSplat);
  SoundManager::PlaySound(SoundNames::EnemyHit);
  SoundManager::PlaySound(SoundNames::EnemyHitVoice);
}

bool Character::IsPartOfThis(const engine::SceneObject& other) const {
  return other.transform().IsChildOf(&transform());
}

// Whatever strikes the character counts with the force of the regular bullet.
float Character::StruckForce() const { return BulletHitForce(BulletType::Bullet, isBoss); }

void Character::TargetHit(engine::Collider& other, float hitForce) {
  // Prepares the fall but does not set hasBeenHit; both callers follow it with Hit(true).
  if (hasBeenHit || LevelIsOver()) return;
  RagdollOn();
  Vec3 n = math::SafeNormalize(other.transform().position() - transform().position());
  MakePartsDynamic(true, true);
  LayerManager* layers = LayerManager::Instance();
  if (layers && other.sceneObject().layer() == layers->bulletLayer)
    for (auto& h : rigidbodies)
      if (engine::Rigidbody* body = h.get()) body->AddForce({n.x * hitForce, 0, n.z * hitForce});
  SpawnBlood(other.ClosestPoint(transform().position()), Vec3{n.x, 0, n.z});
}

void Character::StruckBy(const engine::Collision& collision) {
  if (hasBeenHit || !collision.collider) return;
  LayerManager* layers = LayerManager::Instance();
  // A collision may carry no object of its own; the collider's object stands in, so the layer test
  // below has something to test.
  engine::SceneObject* other = collision.sceneObject ? collision.sceneObject : &collision.collider->sceneObject();
  if (!layers || !LayerManager::ContainsLayer(layers->KillTargetLayerCollision(), other->layer())) return;
  // The limbs touch each other as they move, and without this test a character could be felled by
  // its own body.
  if (IsPartOfThis(*other)) return;
  if (HasComponentNamed(collision.collider->sceneObject(), "Grenade")) return;
  if (BaseObject* prop = other->GetComponentInParent<BaseObject>(); prop && prop->objectType == ObjectType::Character) {
    Character* otherCharacter = prop->GetComponent<Character>();
    // A character standing still does no harm to one that bumps into it; only a body moving as a
    // whole, as IsMoving measures it, fells another.
    if (!otherCharacter || !otherCharacter->IsMoving()) return;
  }
  TargetHit(*collision.collider, StruckForce());
  Hit(true);
}

void Character::OnCollisionEnter(const engine::Collision& collision) { StruckBy(collision); }

void Character::OnCharacterPartCollision(const engine::Collision& collision, engine::ContactPhase phase,
                                         CharecterPart&) {
  // During the replay limbs can still touch things, and those contacts must not count as new hits.
  if (phase != engine::ContactPhase::Enter || ReplayManager::isPlayingReplay()) return;
  StruckBy(collision);
}

void Character::OnTriggerEnter(engine::Collider& other) {
  if (ReplayManager::isPlayingReplay() || hasBeenHit) return;
  engine::SceneObject& obj = other.sceneObject();
  if (HasComponentNamed(obj, "Grenade") || IsPartOfThis(obj)) return;
  LayerManager* layers = LayerManager::Instance();
  BaseObject* prop = obj.GetComponentInParent<BaseObject>();
  // The player's bullets pass through: they hit characters by their own sweep.
  const bool bullet = obj.GetComponent<Bullet>() != nullptr;
  // Characters and radios are left out although their layer may be in the mask: characters strike
  // through StruckBy with its movement test, and a radio must be approachable without harm.
  if (layers && LayerManager::ContainsLayer(layers->KillTargetLayerTrigger(), obj.layer()) && !bullet &&
      !(prop && (prop->objectType == ObjectType::Character || prop->objectType == ObjectType::Attractor))) {
    TargetHit(other, StruckForce());
    Hit(true);
    return;
  }
  // The player touched by a living enemy loses, unless his katana swings. Projectiles fired by
  // the player sit under his prop too: they are no touch of the player.
  if (bullet) return;
  if (prop && prop->objectType == ObjectType::Player) {
    PlayerController* player = prop->GetPlayerController();
    if (player && player->IsKatanaSwinging()) return;
    // Shooting is blocked before the loss is announced, so no further shot starts in between. A
    // player prop without a controller still loses the level.
    if (player) player->canShoot = false;
    if (GameManager* manager = GameManager::Existing()) manager->GameOver();
    else PlayerData::SetLevelState(LevelState::Lost);  // a bare level without the manager
  }
}

void Character::SpawnBlood(const Vec3& point, const Vec3& normal) {
  engine::SceneObject* parent =
      BloodParent(point, normal, [this](const engine::SceneObject& o) { return IsPartOfThis(o); }, rigidbodies);
  ParticleFXBasic* fx = PlayBlood(point, parent, isBoss);
  if (!fx) return;
  // The splash is recorded in its parent's frame, because the limb moves on and the replay has to
  // put the blood on the same spot of it. The scale of 1 is the one PlayBlood set.
  const engine::Transform& t = fx->transform();
  if (ReplayController* recorder = GetComponentInParent<ReplayController>(true)) {
    ObjectPool* pools = ObjectPool::HasInstance() ? ObjectPool::Instance() : nullptr;
    ObjectPool::FxPool* pool = pools ? (isBoss ? pools->bloodBossFxs.get() : pools->bloodSplatterFxs.get()) : nullptr;
    if (pool) recorder->AddParticles(pool, t.localPosition(), t.localRotation(), Vec3(1), parent);
  }
}

void Character::StartBulletTime(float duration) { StartRoutine(BulletTime(duration)); }

engine::Routine Character::BulletTime(float duration) {
  engine::Time::SetTimeScale(0.05f);
  while (duration > 0) {
    co_await engine::NextFrame{};
    // Counted in unscaled time: at a time scale of 0.05 a duration of 1 s counted in game time
    // would last 20 s.
    duration -= engine::Time::unscaledDeltaTime();
  }
  engine::Time::SetTimeScale(1);
}

// ---------------------------------------------------------------------------------------------
// HealthBar

void HealthBar::Reflect(engine::FieldVisitor& v) {
  v.Field("offset", offset);
  v.Field("health", health);
}

void HealthBar::SetHealth(float h) {
  health = math::Clamp01(h);
  // The bar's inner part is looked up on first use, because Start sets the health right after the
  // copy is made. Health is shown by its width: 0.5 is half the full one.
  if (!fill)
    if (engine::Transform* f = transform().Find("Fill")) fill = &f->sceneObject();
  if (engine::SceneObject* f = fill.get()) {
    Vec3 s = f->transform().localScale();
    s.x = health;
    f->transform().SetLocalScale(s);
  }
}

void HealthBar::SetTarget(Character* t) { target = t; }

// Runs after the frame's updates, so the bar does not trail behind the boss. The offset grows with
// the boss: 2 up at a scale of 1.5 is 3.
void HealthBar::LateUpdate() {
  Character* t = target.get();
  if (!t) return;
  const Vec3 scale = t->transform().localScale();
  transform().SetPosition(t->transform().position() + offset * scale.y);
  if (engine::Camera* cam = engine::Camera::main()) transform().SetRotation(cam->transform().rotation());
}

// ---------------------------------------------------------------------------------------------
// RescueSign

void RescueSign::DeclareMethods(engine::MethodTable& table) {
  Behaviour::DeclareMethods(table);
  // Start schedules the fade by this name, so the two strings must match.
  table.Add("StartFade", [this] { StartFade(); });
}

// A sign switched on again waits for StartFade before it fades.
void RescueSign::OnEnable() { shoudlFade = false; }

void RescueSign::Start() {
  if (!spriteRenderer) spriteRenderer = GetComponent<engine::Renderer>();
  // The starting colour is kept, so each frame of the fade changes alpha alone.
  if (engine::Renderer* r = spriteRenderer.get(); r && r->material()) color = r->material()->GetColor("_Color");
  const InGameSettings& s = GameSettings::InGame();
  timer = startTimerValue = s.resuceTextFadeTime;
  Invoke("StartFade", s.fadeStartDelay);
}

void RescueSign::StartFade() { shoudlFade = true; }

void RescueSign::Update() {
  if (engine::Camera* cam = engine::Camera::main()) {
    // The sign's face is its -Z side: look at the camera, then turn about the sign's own up axis.
    // (A turn about the world's vertical keeps the pitch towards the camera the wrong way round,
    // and a camera looking down from above then sees the sign edge-on.)
    transform().LookAt(cam->transform().position());
    transform().Rotate(Vec3{0, 1, 0}, 180, engine::Space::Self);
  }
  if (!shoudlFade) return;
  timer -= engine::Time::deltaTime();
  engine::Color c = color;
  // Alpha is the share of time left: 0.5 s of 2 s gives 0.25. A fade time of zero hides the sign
  // at once instead of dividing by zero.
  c.a = startTimerValue > 0 ? timer / startTimerValue : 0;
  if (engine::Renderer* r = spriteRenderer.get(); r && r->material()) r->material()->SetColor("_Color", c);
  if (timer <= 0) {
    shoudlFade = false;
    // Switching the behaviour off also ends the turning towards the camera, which an invisible
    // sign no longer needs.
    SetEnabled(false);
  }
}

}  // namespace trickshot
