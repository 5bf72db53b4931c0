// Character: an enemy, boss or hostage of a level. It stands or walks a route of waypoints with
// idle pauses (dancing or waving), dies to bullets, explosions and bodies that strike it, then
// falls as a ragdoll, bleeds and reports the kill to the level controller. CharecterPart sits on
// every ragdoll part and reports its contacts and how far it moved since the last frame.
//
// The node layout is the level prop's: the prop node carries BaseObject, this component, the
// root body and the trigger capsule; a copy of the character template ("Characters/Enemy", ...)
// sits under it with the animator on "Body" and one kinematic body per bone.
#pragma once

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "src/objects/custom_behaviour.h"
#include "src/player/bullet_type.h"

#include <vector>

namespace engine {
class Animator;
}

namespace trickshot {

class AttractorController;
class HealthBar;
class ParticleFXBasic;

// One stop of a route (world position).
struct Waypoint {
  engine::Vec3 position{0};
  float idleDuration = 0;        // seconds to stand here on arrival
  float walkToNextDuration = 1;  // seconds to walk the segment that starts here
  bool dance = false;
  bool wave = false;
  void Reflect(engine::FieldVisitor& v);
};

// On every ragdoll part: raises onCollisionEvent when a contact begins, and keeps moveVelocity,
// the squared distance moved since the last rendered frame, up to date every physics step.
class CharecterPart : public engine::Behaviour {
  TRICKSHOT_TYPE(CharecterPart)
 public:
  engine::Event<const engine::Collision&, engine::ContactPhase, CharecterPart&> onCollisionEvent;
  float moveVelocity = 0;
  engine::Vec3 previousPosition{0};

  float MoveVelocity() const { return moveVelocity; }
  void OnEnable() override;
  void FixedUpdate() override;
  // After the frame's updates: the position the next steps measure from.
  void LateUpdate() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void Reflect(engine::FieldVisitor&) override {}
};

class Character : public CustomBehaviour {
  TRICKSHOT_TYPE(Character)
 public:
  enum class CharacterTypeEnum { Target = 0, Hostage = 1 };
  enum class BehaviourState { Idle = 0, Moving = 1 };
  enum class WaypointMode { Loop = 0, PingPong = 1 };

  // --- authored ---
  CharacterTypeEnum characterType = CharacterTypeEnum::Target;
  BehaviourState behaviourState = BehaviourState::Idle;
  WaypointMode waypointMode = WaypointMode::Loop;
  bool waypointSyncing = false;
  std::vector<Waypoint> waypoints;
  bool isBoss = false;
  float bossHealthMax = 2;
  float bossHealth = 2;
  float bossScale = 3;
  bool shouldMove = true;
  bool waitForButtonInput = false;

  // --- derived by the validation ---
  // The body's mesh renderers (the template is rigid parts, so there is one per bone): slot 0
  // carries the emission colour, slot 1 (while outlined) the outline.
  std::vector<engine::Handle<engine::MeshRenderer>> smr;
  engine::Handle<engine::Rigidbody> rb;
  engine::Handle<engine::CapsuleCollider> box;
  engine::Handle<engine::Animator> anim;
  std::vector<engine::Handle<engine::Rigidbody>> rigidbodies;
  std::vector<engine::Handle<CharecterPart>> characterParts;

  // --- run time ---
  bool hasBeenHit = false;
  int currentWaypoint = 0;
  int nextWaypoint = 1;
  float idleStartTime = 0;
  float walkStartTime = 0;
  engine::Quat currentWaypointRotation{1, 0, 0, 0};
  engine::Vec3 currentWaypointPosition{0};
  engine::Quat wantedWaypointRotation{1, 0, 0, 0};
  engine::Vec3 wantedWaypointPosition{0};
  bool doWave = false;
  float doWaveTime = 0;
  int direction = 1;
  bool hasOutline = false;
  float outlineAlpha = 0;
  float outlineFadeTimer = 0;
  bool isOnWaypoints = false;
  engine::Color highlightColor = engine::Color::White();
  engine::Handle<HealthBar> healthBar;
  engine::Color emissionColorStart = engine::Color::Black();
  bool whiteFlash = false;
  bool whiteFlashIn = false;
  float whiteFlashTime = 0;
  // --- attractors (radios): off the route while walking to, standing at or returning from one ---
  engine::Vec3 currentAttractorPosition{0};
  engine::Quat wantedAttractorRotation{1, 0, 0, 0};
  engine::Handle<AttractorController> targetAttractor;  // the radio being walked to or stood at
  engine::Vec3 targetInteractionPoint{0};
  // The route as it was left: where, which waypoint, how far into its pause or segment, which way.
  engine::Vec3 returnPosition{0};
  int returnWaypointIdx = 0;
  float returnWaypointTime = 0;
  BehaviourState returnBehaviourState = BehaviourState::Idle;
  int returnDirection = 1;
  // The radios whose trigger reached the character during the last physics step.
  std::vector<engine::Handle<AttractorController>> lastFrameTouchedAttractors;
  std::vector<engine::Handle<AttractorController>> touchedAttractors;
  // The radio this character just switched off; it is not lured by it again until back on its route.
  engine::Handle<AttractorController> lastDisabledAttractor;
  bool isDisablingTargetAttractor = false;  // a switch-off is scheduled

  CharacterTypeEnum CharacterType() const { return characterType; }
  bool HasBeenHit() const { return hasBeenHit; }
  bool IsBoss() const { return isBoss; }
  bool WaitForButtonInput() const { return waitForButtonInput; }

  // Editor validation: scale, root body, trigger capsule, animator, ragdoll parts, one waypoint
  // at least, the kind from the prop's mesh name. CleanUp removes the capsule and the root body.
  void OnValueChanged() override;
  void CleanUp() override;

  // --- entry points (the prop forwards bullets, explosions and the replay start) ---
  // A projectile struck at `point` with surface `normal`, flying along `bulletDirection`.
  void HitByBullet(const engine::Vec3& point, const engine::Vec3& normal, const engine::Vec3& bulletDirection,
                   BulletType bulletType);
  void BombHit(const engine::Vec3& force) override;
  // A crushing prop: ragdoll and death, reported when `doHit`.
  void Kill(bool doHit);
  // The level is being skipped: dies without a report and without the level-state guard.
  void ForceKill();
  void StartedPlayback();
  // A radio's trigger reaches the character in this physics step (each radio is kept once).
  void InRangeOfAttractor(AttractorController* attractor);
  // The scheduled switch-off of the radio the character stands at.
  void DisableTargetAttractor();
  void OnActionFromButton() override;
  void DoOutline();
  void RemoveOutline();
  void StartWalking();
  void SetToIdle();
  // A boss takes one hit off its health; true while it survives.
  bool BossAbsorbedHit();
  // True when every ragdoll part moves at least at the kill speed (also when there are none).
  bool IsMoving() const;
  void DoWhiteFlash();
  // Slows the clock to 0.05 for `duration` real seconds.
  void StartBulletTime(float duration);
  // Seconds into the current idle pause or walk segment.
  float GetT() const;

  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;
  void FixedUpdate() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void Reflect(engine::FieldVisitor& v) override;
  void DeclareMethods(engine::MethodTable& table) override;

 private:
  // The radios first (choosing one, walking to it, standing, walking back), then the route.
  void AttractorStep(float now, float step);
  void RouteStep(float now, float step);
  // Schedules the switch-off of `target` (once) when its mode or flags let a character do it.
  void QueueSwitchOff(AttractorController& target);
  void CancelSwitchOff();
  // Moves the body to currentAttractorPosition, turning towards wantedAttractorRotation.
  void MoveOffRoute(float step);
  // Back on the route where it was left: waypoint, direction, state and its clock.
  void RejoinRoute(float now);
  void GoToWaypoint(int n);
  void SetWalkSpeed(float w);
  void UpdateOutline(float dt);
  void UpdateWhiteFlash(float dt);
  void SetEmission(const engine::Color& c);
  void RagdollOn();
  // Makes every part a falling body; optionally stops its contact reports and moves it to the
  // "Character" layer.
  void MakePartsDynamic(bool stopReporting, bool toCharacterLayer);
  void Hit(bool doHit);
  // A body or projectile that is not a bullet hit struck the character.
  void TargetHit(engine::Collider& other, float hitForce);
  void StruckBy(const engine::Collision& collision);
  void OnCharacterPartCollision(const engine::Collision& collision, engine::ContactPhase phase, CharecterPart& part);
  void SpawnBlood(const engine::Vec3& point, const engine::Vec3& normal);
  bool IsPartOfThis(const engine::SceneObject& other) const;
  float StruckForce() const;
  void SetBool(const char* name, bool value);
  engine::Routine BulletTime(float duration);
  void SubscribeParts();

  std::vector<engine::SubscriptionId> partSubscriptions_;
};

// The boss's health bar: a world-space copy of the "HealthBar" template that rides above the
// boss (its "Fill" child's x scale shows the health).
class HealthBar : public engine::Behaviour {
  TRICKSHOT_TYPE(HealthBar)
 public:
  engine::Handle<Character> target;
  engine::Handle<engine::SceneObject> fill;
  engine::Vec3 offset{0, 2, 0};
  float health = 1;

  void SetHealth(float h);
  void SetTarget(Character* t);
  void LateUpdate() override;
  void Reflect(engine::FieldVisitor& v) override;
};

// The hostage's sign: faces the camera and fades out shortly after play starts.
class RescueSign : public engine::Behaviour {
  TRICKSHOT_TYPE(RescueSign)
 public:
  engine::Handle<engine::Renderer> spriteRenderer;
  engine::Color color = engine::Color::White();
  float timer = 0;
  float startTimerValue = 0;
  bool shoudlFade = false;

  void StartFade();
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void DeclareMethods(engine::MethodTable& table) override;
  void Reflect(engine::FieldVisitor&) override {}
};

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::Character::CharacterTypeEnum, "Target", "Hostage")
TRICKSHOT_ENUM_NAMES(trickshot::Character::BehaviourState, "Idle", "Moving")
TRICKSHOT_ENUM_NAMES(trickshot::Character::WaypointMode, "Loop", "PingPong")
