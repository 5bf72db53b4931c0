// AttractorController: the behaviour of a radio prop (a radio, a boombox, a TV). While it is on it
// shows floating notes, plays a burst of static and then a news programme in a loop, and every
// character whose capsule is inside its trigger sphere leaves its route and walks to a free
// interaction point beside it (Character). A button, a bullet or a character that stood at it long
// enough switches it on or off, as its play mode and its radio model's flags allow; a bomb or a
// bullet can break it for good: it smokes, shows its broken model and stays off. Every switch is
// recorded for the replay, which shows the notes as they were; the news programmes of all radios
// stop together when the replay starts and when a level is set up (StopAllLoopingSounds).
#pragma once

#include "engine/core/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "src/game/game_settings.h"
#include "src/objects/custom_behaviour.h"
#include "src/player/bullet_type.h"
#include "src/replay/replay_manager.h"

#include <memory>
#include <vector>

namespace trickshot {

class AudioSourceCtrl;
class ParticleFXBasic;
class ReplayController;
class Trigger3D;

// A spot beside a radio where one lured character stands.
struct InteractionPointData {
  engine::Vec3 position{0};  // offset from the radio's position, world axes (not turned with it)
  bool isFree = true;
  void Reflect(engine::FieldVisitor& v);
};

// The working record of the point search.
struct CharacterInteractionPointData {
  float distance = 0;
  int index = 0;
  engine::Vec3 position{0};
};

class AttractorController : public CustomBehaviour {
  TRICKSHOT_TYPE(AttractorController)
 public:
  using PlayMode = AttractorPlayMode;

  // The players of every radio's news programme, so they can be stopped together.
  static std::vector<engine::Handle<AudioSourceCtrl>>& loopingSounds();

  // --- from the radio model's AttractorData (the settings) ---
  PlayMode playMode = PlayMode::OnForever;
  bool bulletCanEnable = false;
  bool bulletCanDisable = false;
  bool bulletsCanPermanentlyDeactivate = false;
  bool bombsCanPermanentlyDeactivate = false;
  bool characterCanDeactivate = false;
  bool dynamicCanEnable = false;   // not read by the game
  bool dynamicCanDisable = false;  // not read by the game
  // --- authored per radio ---
  bool startActive = false;                    // switched on when play starts
  bool characterDeactivateIsPermanent = false;  // a character's switch-off breaks it
  float characterDeactivatesDuration = 3;      // s a character stands at it before switching it off
  float enableForXSecDuration = 5;             // s it stays on in EnableForXSeconds mode
  float triggerRadius = 4;                     // u: characters whose capsule reaches this sphere are lured
  std::vector<InteractionPointData> interactionPoints;
  // --- run time ---
  bool triggerActive = false;
  bool permanentlyDisabled = false;
  engine::Handle<Trigger3D> triggerArea;
  engine::Handle<engine::Rigidbody> rb;
  engine::MaterialPtr buttonMaterial;
  engine::Handle<ParticleFXBasic> notesFX;
  engine::Handle<ReplayController> replayCtrl;
  engine::Handle<AudioSourceCtrl> loopingSound;

  bool TriggerActive() const { return triggerActive; }
  float CharacterDeactivatesDuration() const { return characterDeactivatesDuration; }
  bool CharacterCanDeactivate() const { return characterCanDeactivate; }
  bool CharacterDeactivateIsPermanent() const { return characterDeactivateIsPermanent; }
  PlayMode SelectedPlayMode() const { return playMode; }
  bool PermanentlyDisabled() const { return permanentlyDisabled; }

  void Reflect(engine::FieldVisitor& v) override;
  void DeclareMethods(engine::MethodTable& table) override;

  // The editor validation (also run when play starts): the trigger sphere, the kinematic body and
  // the model's flags. CleanUp removes the sphere, its relay and the body.
  void OnValueChanged() override;
  void CleanUp() override;

  // The nearest free interaction point to `p`, now taken; the nearest one when none is free; the
  // radio's own position when it has none.
  engine::Vec3 GetClosestInteractionPoint(const engine::Vec3& p);
  // A lured character that stood here long enough switches it off (or breaks it, when that is
  // permanent for this radio).
  void CharacterDisableTrigger();

  // --- the prop's events ---
  void HitByBullet(const engine::Vec3& point, const engine::Vec3& normal, BulletType bulletType);
  void BombHit(const engine::Vec3& force) override;
  void OnActionFromButton() override;
  void ApplyColorOnConnectedObject(const std::shared_ptr<engine::Material>& aMaterial) override;
  void ConnectedToButton() override {}
  void RemovedFromButton() override;

  // Switches on: notes, the static burst and the news loop; recorded for the replay. Nothing when
  // on already or broken (a timed radio that is on starts its time again).
  void EnableTrigger();
  // Switches off: notes and news stop, every interaction point is free again; recorded. Refused in
  // OnForever mode (once on, such a radio stays on until it breaks).
  void DisableTrigger();
  // Breaks it for good: smoke, the broken model, off. Nothing when off, and nothing for a
  // character's switch-off unless that is permanent for this radio.
  void DisableTriggerPermanently(bool characterDisabled);
  void ShowNotes();
  void HideNotes();
  void ShowSmoke();

  // Stops every radio's news programme (the replay starts, a level is set up).
  static void StopAllLoopingSounds();

  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The point beside the radio where its notes and smoke rise, in the radio's frame: above the
  // top of its model.
  engine::Vec3 EffectsAnchor() const;

 private:
  void OnTrigger(engine::Collider* other);
  void OnReplayStarts();
  // This radio's news player while it is still in the shared list (a player stopped by
  // StopAllLoopingSounds goes back to the sound pool and may already play another sound).
  AudioSourceCtrl* OwnLoop();
  void StopOwnLoop();
  void RecordSwitch(bool on);
  engine::SubscriptionId triggerSubscription_ = 0;
  ReplayListeners replayListeners_;
};

}  // namespace trickshot
