/*
 * Runs an object that lures characters: its trigger sphere reports them to it, and it hands out
 * places to stand around itself. Bullets, bombs, buttons, characters and a timer all end in
 * EnableTrigger or DisableTrigger, which use triggerActive to ignore a switch to the present
 * state. Switching on shows the notes and starts a looping sound; switching off ends both and
 * frees the places, and either one is recorded for the replay. Effects and sound players are
 * borrowed from pools, so a kept handle is checked before it is used.
 */
#include "src/characters/attractor_controller.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/render/renderer.h"
#include "src/audio/audio_source_ctrl.h"
#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "src/foundation/object_pool.h"
#include "src/game/color_styles.h"
#include "src/meshes/mesh_assets.h"
#include "src/objects/base_object.h"
#include "src/objects/trigger_3d.h"
#include "src/replay/replay_controller.h"

#include <algorithm>

namespace trickshot {

using engine::Vec3;

namespace {
// The notes start a little below the top of the model and in front of it; the smoke at the top.
constexpr Vec3 kNotesOffset{0, -0.2f, -0.25f};
}  // namespace

void InteractionPointData::Reflect(engine::FieldVisitor& v) {
  v.Field("position", position);
  v.Field("isFree", isFree);
}

// One list shared by all attractors, created on first use. An entry means the player still runs a
// loop for an attractor; OwnLoop relies on this.
std::vector<engine::Handle<AudioSourceCtrl>>& AttractorController::loopingSounds() {
  static std::vector<engine::Handle<AudioSourceCtrl>> sounds;
  return sounds;
}

void AttractorController::Reflect(engine::FieldVisitor& v) {
  v.Field("playMode", playMode);
  v.Field("startActive", startActive);
  v.Field("bulletCanEnable", bulletCanEnable);
  v.Field("bulletCanDisable", bulletCanDisable);
  v.Field("bulletsCanPermanentlyDeactivate", bulletsCanPermanentlyDeactivate);
  v.Field("bombsCanPermanentlyDeactivate", bombsCanPermanentlyDeactivate);
  v.Field("dynamicCanEnable", dynamicCanEnable);
  v.Field("dynamicCanDisable", dynamicCanDisable);
  v.Field("characterCanDeactivate", characterCanDeactivate);
  v.Field("characterDeactivateIsPermanent", characterDeactivateIsPermanent);
  v.Field("characterDeactivatesDuration", characterDeactivatesDuration);
  v.Field("enableForXSecDuration", enableForXSecDuration);
  v.Field("triggerRadius", triggerRadius);
  v.Field("interactionPoints", interactionPoints);
}

void AttractorController::DeclareMethods(engine::MethodTable& table) {
  CustomBehaviour::DeclareMethods(table);
  // The name must equal the text given to Invoke and CancelInvoke, which reach the method by it.
  table.Add("DisableTrigger", [this] { DisableTrigger(); });
}

// ---------------------------------------------------------------------------------------------
// Validation

void AttractorController::OnValueChanged() {
  // Each component is looked up before it is added, so calling this again does not create
  // duplicates.
  engine::SceneObject& self = sceneObject();
  if (!triggerArea) triggerArea = GetComponent<Trigger3D>();
  if (!triggerArea) triggerArea = self.AddComponent<Trigger3D>();
  engine::SphereCollider* sphere = triggerArea->EnsureCollider<engine::SphereCollider>();
  sphere->SetRadius(std::max(0.0f, triggerRadius));
  if (!rb) rb = GetComponent<engine::Rigidbody>();
  if (!rb) rb = self.AddComponent<engine::Rigidbody>();
  // Kinematic and without gravity, the body stays where the level puts it.
  rb->SetKinematic(true);
  rb->SetUseGravity(false);
  BaseObject* prop = GetComponent<BaseObject>();
  const std::string mesh = prop ? prop->MeshName() : std::string();
  if (const AttractorData* data = GameSettings::Player().GetAttractorData(mesh)) {
    // The settings for this mesh win over the object's own flags. The radius, the durations,
    // startActive and characterDeactivateIsPermanent are not among them and keep the object's
    // values.
    playMode = data->playMode;
    bulletCanEnable = data->bulletCanEnable;
    bulletCanDisable = data->bulletCanDisable;
    bulletsCanPermanentlyDeactivate = data->bulletsCanPermanentlyDeactivate;
    dynamicCanEnable = data->dynamicCanEnable;
    dynamicCanDisable = data->dynamicCanDisable;
    bombsCanPermanentlyDeactivate = data->bombsCanPermanentlyDeactivate;
    characterCanDeactivate = data->characterCanDeactivate;
  } else if (!mesh.empty()) {
    engine::Log::Warning("AttractorController {}: the settings have no attractor data for {}; its flags stay as they are",
                         self.name(), mesh);
  }
}

void AttractorController::CleanUp() {
  if (Trigger3D* area = triggerArea ? triggerArea.get() : GetComponent<Trigger3D>()) {
    // The collider goes first because it is reached through the trigger.
    if (engine::Collider* c = area->col()) engine::Destroy(c);
    engine::Destroy(area);
  }
  if (engine::Rigidbody* body = rb ? rb.get() : GetComponent<engine::Rigidbody>()) engine::Destroy(body);
  triggerArea.Reset();
  rb.Reset();
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void AttractorController::Start() {
  replayCtrl = GetComponent<ReplayController>();
  // Must come before the subscription below, since it creates the trigger area when there is none.
  OnValueChanged();
  if (interactionPoints.empty())
    engine::Log::Warning("{}: AttractorController has no interaction points; the characters it lures stand at the radio itself",
                         Where());
  if (Trigger3D* area = triggerArea.get())
    triggerSubscription_ = area->onTriggerEvent.Subscribe(
        [this](Trigger3D::EventType, engine::Collider* other, Trigger3D*) { OnTrigger(other); });
  replayListeners_ = ReplayManager::AddListeners({}, {}, [this] { OnReplayStarts(); }, {});
  // A radio that does not start on starts off, whatever its mode: an OnForever radio is then
  // switched on by its button or a bullet like any other.
  triggerActive = false;
  if (startActive) EnableTrigger();
}

void AttractorController::OnTrigger(engine::Collider* other) {
  if (!other) return;
  // The search goes up through the parents, so a collider on a child object still leads to its
  // character. Neither the kind of event nor the on/off state is checked here.
  BaseObject* prop = other->GetComponentInParent<BaseObject>();
  if (prop && prop->objectType == ObjectType::Character) prop->InRangeOfAttractor(this);
}

void AttractorController::Update() {
  // The order of the tests matters: OwnLoop clears the handle when the player is no longer ours,
  // and only a non-null result lets IsPlaying be called.
  if (loopingSound && (!OwnLoop() || !loopingSound->IsPlaying())) StopOwnLoop();
}

// Notes and loop live on objects outside this one, so they are ended here explicitly.
void AttractorController::OnDisable() {
  HideNotes();
  StopOwnLoop();
}

// Both callbacks hold a pointer to this object and must be gone before it is.
void AttractorController::OnDestroy() {
  if (Trigger3D* area = triggerArea.get()) area->onTriggerEvent.Unsubscribe(triggerSubscription_);
  triggerSubscription_ = 0;
  ReplayManager::RemoveListeners(replayListeners_);
  replayListeners_ = {};
}

// ---------------------------------------------------------------------------------------------
// Sounds

AudioSourceCtrl* AttractorController::OwnLoop() {
  // A valid handle alone does not prove ownership, because a player that was stopped can be lent
  // out again for another sound. If the shared list no longer has it, the handle is dropped
  // without stopping anything.
  AudioSourceCtrl* own = loopingSound.get();
  if (!own) return nullptr;
  auto& all = loopingSounds();
  if (std::none_of(all.begin(), all.end(), [own](auto& h) { return h.get() == own; })) {
    loopingSound.Reset();
    return nullptr;
  }
  return own;
}

void AttractorController::StopOwnLoop() {
  if (AudioSourceCtrl* own = OwnLoop()) {
    own->StopSound();
    // Handles whose player no longer exists are swept out as well.
    std::erase_if(loopingSounds(), [own](auto& h) { return !h || h.get() == own; });
  }
  loopingSound.Reset();
}

// The attractors keep their own handles; OwnLoop finds them missing from the emptied list and
// drops them.
void AttractorController::StopAllLoopingSounds() {
  for (auto& h : loopingSounds())
    if (AudioSourceCtrl* s = h.get()) s->StopSound();
  loopingSounds().clear();
}

// ---------------------------------------------------------------------------------------------
// Switching

void AttractorController::RecordSwitch(bool on) {
  ReplayController* recorder = replayCtrl.get();
  // Nothing is recorded while a replay runs, or its own switches would be added to the recording.
  if (!recorder || ReplayManager::isPlayingReplay()) return;
  // The recorded actions may outlive the attractor, so they hold a handle and do nothing once it
  // is gone.
  engine::Handle<AttractorController> self(this);
  auto show = [self] {
    if (AttractorController* a = self.get()) a->ShowNotes();
  };
  auto hide = [self] {
    if (AttractorController* a = self.get()) a->HideNotes();
  };
  // The first action repeats the switch and the second reverses it, so switching off passes the
  // same pair swapped.
  if (on) recorder->AddEventData(show, hide);
  else recorder->AddEventData(hide, show);
}

void AttractorController::EnableTrigger() {
  if (permanentlyDisabled) return;
  if (triggerActive) {
    // Switched on again while on: a timed radio plays its full time from now.
    if (playMode == PlayMode::EnableForXSeconds) {
      // The old timer must go first. With 5 seconds set, a second button press at 3 s moves the
      // end to 8 s; the first timer would still end it at 5 s.
      CancelInvoke("DisableTrigger");
      Invoke("DisableTrigger", enableForXSecDuration);
    }
    return;
  }
  ShowNotes();
  SoundManager::PlaySound(SoundNames::RadioStatic);
  // The handle is about to be overwritten, and a loop still running could then no longer be
  // stopped from here.
  StopOwnLoop();
  // Null when the sound switch is off; the attractor then works silently.
  if (AudioSourceCtrl* news = SoundManager::PlayLooping(SoundNames::RadioNews)) {
    loopingSound = news;
    loopingSounds().emplace_back(news);
  }
  RecordSwitch(true);
  triggerActive = true;
  engine::Log::Detail("Enable");
  if (playMode == PlayMode::EnableForXSeconds) {
    CancelInvoke("DisableTrigger");
    Invoke("DisableTrigger", enableForXSecDuration);
  }
}

void AttractorController::DisableTrigger() {
  // A broken radio goes off in every mode; a whole OnForever one stays on.
  if ((playMode == PlayMode::OnForever && !permanentlyDisabled) || !triggerActive) return;
  HideNotes();
  StopOwnLoop();
  RecordSwitch(false);
  // Places taken during this run are free again for the next one.
  for (InteractionPointData& point : interactionPoints) point.isFree = true;
  // A timer left over from this run would cut the next one short.
  CancelInvoke("DisableTrigger");
  triggerActive = false;
}

void AttractorController::DisableTriggerPermanently(bool characterDisabled) {
  // Only an attractor that is on can be broken, and a character breaks it only if the settings of
  // this object allow it.
  if (!triggerActive || (characterDisabled && !characterDeactivateIsPermanent)) return;
  ShowSmoke();
  // Has to be set before the DisableTrigger call at the end, which otherwise leaves an OnForever
  // attractor on. From here on EnableTrigger does nothing.
  permanentlyDisabled = true;
  if (BaseObject* prop = GetComponent<BaseObject>()) {
    const MeshDataPtr broken = MeshAssets::GetMeshData(prop->MeshName() + "Broken");
    // The name is compared as well, so data returned under any other name is not used as the
    // broken model.
    if (broken && broken->name == prop->MeshName() + "Broken" && !broken->meshes.meshes.empty()) {
      // The broken model's meshes replace the whole one's, node by node; a part it lacks (the lit
      // dial) is gone with the rest.
      for (size_t i = 0; i < prop->meshObjects.size(); ++i)
        if (MeshObject* node = prop->meshObjects[i].get()) {
          if (i < broken->meshes.meshes.size()) node->SetMesh(broken->meshes.meshes[i]);
          else if (engine::MeshRenderer* r = node->mr()) r->SetEnabled(false);
        }
    } else {
      engine::Log::Warning("AttractorController {}: the mesh library has no {}Broken; it keeps its look",
                           sceneObject().name(), prop->MeshName());
    }
  }
  DisableTrigger();
}

// Without the permanent flag this is an ordinary switch-off, which has no effect in OnForever
// mode.
void AttractorController::CharacterDisableTrigger() {
  if (characterDeactivateIsPermanent) DisableTriggerPermanently(true);
  else DisableTrigger();
}

// One hit does one thing. With both bulletCanEnable and bulletCanDisable set, hits switch it on
// and off in turn; with bulletsCanPermanentlyDeactivate and bulletCanEnable, the first hit
// switches it on and the second breaks it.
void AttractorController::HitByBullet(const Vec3&, const Vec3&, BulletType) {
  if (bulletsCanPermanentlyDeactivate && triggerActive) DisableTriggerPermanently(false);
  else if (bulletCanEnable && !triggerActive) EnableTrigger();
  else if (bulletCanDisable && triggerActive) DisableTrigger();
}

void AttractorController::BombHit(const Vec3&) {
  // Needs no test of triggerActive, as the called method makes it.
  if (bombsCanPermanentlyDeactivate) DisableTriggerPermanently(false);
}

// Outside Toggle mode a press while on goes to EnableTrigger, which restarts the timer of a timed
// attractor and otherwise does nothing.
void AttractorController::OnActionFromButton() {
  if (playMode == PlayMode::Toggle && triggerActive) DisableTrigger();
  else EnableTrigger();
}

// ---------------------------------------------------------------------------------------------
// Interaction points

Vec3 AttractorController::GetClosestInteractionPoint(const Vec3& p) {
  const Vec3 origin = transform().position();
  if (interactionPoints.empty()) return origin;
  std::vector<CharacterInteractionPointData> candidates;
  for (size_t i = 0; i < interactionPoints.size(); ++i) {
    // Points are plain offsets in world axes; the object's rotation and scale do not turn or
    // stretch them.
    const Vec3 at = origin + interactionPoints[i].position;
    candidates.push_back({glm::distance(at, p), int(i), at});
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](auto& a, auto& b) { return a.distance < b.distance; });
  for (const CharacterInteractionPointData& c : candidates)
    if (interactionPoints[size_t(c.index)].isFree) {
      // The place stays taken until DisableTrigger frees it. With points at distances 1 and 2, the
      // first caller gets the nearer, the second the farther.
      interactionPoints[size_t(c.index)].isFree = false;
      return c.position;
    }
  // With every place taken, the nearest is shared rather than refusing the caller.
  return candidates.front().position;
}

// ---------------------------------------------------------------------------------------------
// Effects and colour

Vec3 AttractorController::EffectsAnchor() const {
  // Finds the highest mesh top in the object's local space, never below 0. A node at height 0.5
  // whose bounds have centre 0.2 and half-height 0.3 gives 1.0. Rotation and scale of the nodes
  // are not counted.
  float top = 0;
  if (const BaseObject* prop = GetComponent<BaseObject>())
    for (const auto& h : prop->meshObjects)
      if (const MeshObject* node = h.get())
        if (engine::MeshPtr mesh = node->GetMesh()) {
          const engine::Bounds b = mesh->bounds();
          top = std::max(top, node->transform().localPosition().y + b.center.y + b.extents.y);
        }
  return {0, top, 0};
}

void AttractorController::ShowNotes() {
  // An effect the replay's start took back to its pool is not ours any more.
  if (notesFX && notesFX->sceneObject().activeSelf()) return;
  ParticleFXBasic* fx = ObjectPool::GetAttractorNotesFX();
  notesFX = fx;
  if (!fx) return;
  engine::Transform& t = transform();
  // The offset is added before the transformation, so it turns and scales with the object.
  fx->transform().SetPosition(t.TransformPoint(EffectsAnchor() + kNotesOffset));
  fx->transform().SetRotation(engine::math::AngleAxis(180, t.right()) * t.rotation());
  fx->Play();
}

void AttractorController::HideNotes() {
  // An inactive effect is already back in its pool and is not stopped again; the handle is dropped
  // either way.
  if (ParticleFXBasic* fx = notesFX.get(); fx && fx->sceneObject().activeSelf()) fx->Stop();
  notesFX.Reset();
}

void AttractorController::ShowSmoke() {
  ParticleFXBasic* fx = ObjectPool::GetAttractorSmokeFX();
  if (!fx) return;
  engine::Transform& t = transform();
  fx->transform().SetPosition(t.TransformPoint(EffectsAnchor()));
  fx->transform().SetRotation(engine::math::AngleAxis(-90, t.right()) * t.rotation());
  fx->Play();
  // Smoke is recorded as a particle effect with its final position and rotation, so this has to
  // follow the placement above.
  if (ReplayController* recorder = replayCtrl.get())
    if (ObjectPool* pools = ObjectPool::Instance())
      recorder->AddParticles(pools->attractorSmokeFxs.get(), fx->transform().position(), fx->transform().rotation(),
                             Vec3(1), nullptr);
}

void AttractorController::OnReplayStarts() {
  // The replay's start took every effect back to its pool and caught the switches after its first
  // step up; a radio that has been on since before that step shows its notes again.
  if (!triggerActive) return;
  if (ReplayController* recorder = replayCtrl.get()) {
    const int first = ReplayManager::ReplayFrameIdx();
    // A recorded event later than the current replay frame is still to be played and will set the
    // notes itself. With the replay at frame 0, a switch at frame 40 ends the method here; with no
    // later event the notes are shown now.
    for (const EventData& e : recorder->eventData())
      if (e.frameIdx > first) return;
  }
  ShowNotes();
}

// Colours only the first part whose mesh name contains "Color", with that exact capitalisation;
// other parts keep their material.
void AttractorController::ApplyColorOnConnectedObject(const std::shared_ptr<engine::Material>& aMaterial) {
  buttonMaterial = aMaterial;
  if (BaseObject* prop = GetComponent<BaseObject>())
    for (auto& h : prop->meshObjects)
      if (MeshObject* node = h.get())
        if (engine::MeshPtr mesh = node->GetMesh(); mesh && mesh->name.find("Color") != std::string::npos) {
          node->SetMaterial(aMaterial);
          return;
        }
}

// Runs the same search as ApplyColorOnConnectedObject, so it reaches the same part and gives it
// the theme's material. A theme without one leaves the button's colour on.
void AttractorController::RemovedFromButton() {
  const ColorStyleData& theme = BaseObject::CurrentTheme();
  if (!theme.objectsMaterial) return;
  if (BaseObject* prop = GetComponent<BaseObject>())
    for (auto& h : prop->meshObjects)
      if (MeshObject* node = h.get())
        if (engine::MeshPtr mesh = node->GetMesh(); mesh && mesh->name.find("Color") != std::string::npos) {
          node->SetMaterial(theme.objectsMaterial);
          return;
        }
}

}  // namespace trickshot
