/*
 * Builds a prop from its kind and mesh name, and passes game events on to the behaviour that
 * belongs to that kind. OnValueChanged is the full rebuild: it removes the children, creates model
 * and colliders, keeps the one matching behaviour, then sets name, layers and replay recorder, in
 * an order the later steps rely on. GetMaterial supplies the colours for building and for
 * UpdateTheme, taking a connected button's colour before the prop's own palette choice. Hits, bomb
 * blasts and button actions are dropped while a replay is playing.
 */
#include "src/objects/base_object.h"
#include "src/player/player_controller.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/instantiate.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "src/characters/attractor_controller.h"
#include "src/characters/character.h"
#include "src/game/color_styles.h"
#include "src/game/game_manager.h"
#include "src/game/game_settings.h"
#include "src/game/layer_manager.h"
#include "src/game/level.h"
#include "src/game/player_data.h"
#include "src/meshes/mesh_assets.h"
#include "src/objects/button_controller.h"
#include "src/objects/destructible.h"
#include "src/objects/destructible_part.h"
#include "src/objects/bomb.h"
#include "src/objects/dynamic_object_controller.h"
#include "src/objects/object_movement_controller_3d.h"
#include "src/objects/shield.h"
#include "src/objects/spinning_object.h"
#include "src/replay/replay_controller.h"

#include <algorithm>

namespace trickshot {

namespace {

// Covers the node itself as well as its whole subtree, inactive or not, since it walks the
// transforms.
void SetLayerRecursively(engine::SceneObject& node, int layer) {
  node.SetLayer(layer);
  for (engine::Transform* child : node.transform().children()) SetLayerRecursively(child->sceneObject(), layer);
}

// Leaves the node's own layer alone, for kinds whose root sits on a different layer from their
// parts.
void SetChildrenLayer(engine::SceneObject& node, int layer) {
  for (engine::Transform* child : node.transform().children()) SetLayerRecursively(child->sceneObject(), layer);
}

// Kinds that keep a recorder for the replay.
bool KeepsReplayController(ObjectType type) {
  switch (type) {
    case ObjectType::StaticObject:
    case ObjectType::Player:
    case ObjectType::Floor:
      return false;
    // A kind added later gets a recorder unless it is listed above.
    default:
      return true;
  }
}

// A plain material for themes that lack one, so a prop is still drawn.
engine::MaterialPtr FallbackMaterial() {
  // Made on first use and then shared by every caller, so it must be cloned before its colour is
  // changed, as GetMaterial does for tinted kinds.
  static engine::MaterialPtr fallback = engine::Material::Create("Lit");
  return fallback;
}

}  // namespace

// These kinds take a colour from the theme's palette or their button. The list has to match the
// default branch of GetMaterial and the cases of GetDefaultColorIndex: a kind missing here would
// be tinted with whatever buttonColor already held.
bool IsTintedKind(ObjectType type) {
  switch (type) {
    case ObjectType::MoveableObject:
    case ObjectType::DynamicObject:
    case ObjectType::Bomb:
    case ObjectType::SpinningObject:
    case ObjectType::Destructible:
    case ObjectType::Shield:
    case ObjectType::Attractor:
      return true;
    default:
      return false;
  }
}

// playerController is not visited; ValidateControlls finds it again on each full rebuild.
void BaseObject::Reflect(engine::FieldVisitor& v) {
  v.Field("objectType", objectType);
  v.Field("objectMovementController", objectMovementController);
  v.Field("dynamicObjectController", dynamicObjectController);
  v.Field("buttonController", buttonController);
  v.Field("characterObj", characterObj);
  v.Field("bombObj", bombObj);
  v.Field("spinningObj", spinningObj);
  v.Field("destructibleObj", destructibleObj);
  v.Field("shieldObj", shieldObj);
  v.Field("attractorCtrl", attractorCtrl);
  v.Field("meshName", meshName);
  v.Field("startMovementOnBulletHit", startMovementOnBulletHit);
  v.Field("startMovementOnDynamicHit", startMovementOnDynamicHit);
  v.Field("killBulletOnHit", killBulletOnHit);
  v.Field("objectPivot", objectPivot);
  v.Field("debrisPivot", debrisPivot);
  v.Field("meshesTransform", meshesTransform);
  v.Field("collidersTransform", collidersTransform);
  v.Field("meshObjects", meshObjects);
  v.Field("boxColliders", boxColliders);
  v.Field("meshColliders", meshColliders);
  v.Field("sphereColliders", sphereColliders);
  v.Field("debrisMeshObjects", debrisMeshObjects);
  v.Field("debrisMeshColliders", debrisMeshColliders);
  v.Field("replayController", replayController);
  v.Field("isConnectedToButton", isConnectedToButton);
  v.Field("buttonColor", buttonColor);
  v.Field("selectedColorIndex", selectedColorIndex);
  v.Field("connectedButton", connectedButton);
  v.Field("useDefaultColor", useDefaultColor);
  v.Field("disableColliders", disableColliders);
  v.Field("showGizmos", showGizmos);
}

// --- accessors ---

const std::string& BaseObject::MeshName() {
  // An attractor without a name adopts the first one in the library and stores it, so this getter
  // can change the prop.
  if (objectType == ObjectType::Attractor && meshName.empty()) {
    std::vector<std::string> names = MeshAssets::GetMeshNames(ObjectType::Attractor);
    if (!names.empty()) meshName = names.front();
  }
  return meshName;
}

void BaseObject::SetMovementTrigger(ObjectMovementController3D::MovementTrigger trigger) {
  // Has an effect only once ValidateControlls has given the prop its mover.
  if (ObjectMovementController3D* mover = objectMovementController.get()) mover->movmentTrigger = trigger;
}

bool BaseObject::IsButtonTarget(const BaseObject* prop) const {
  const ButtonController* button = buttonController.get();
  // Refusing a null prop here also keeps the emptied slots of the target list from matching below.
  if (!button || !prop) return false;
  for (const auto& h : button->targets)
    if (h.get() == prop) return true;
  return false;
}

// Slots stay in step with the button's list, so an entry can be null where a target was reset or
// is gone; callers must test each one.
std::vector<BaseObject*> BaseObject::GetButtonTargets() const {
  std::vector<BaseObject*> out;
  if (const ButtonController* button = buttonController.get())
    for (const auto& h : button->targets) out.push_back(h.get());
  return out;
}

// The name is not checked here; the rebuild replaces one the library lacks with the first valid
// name of the kind.
void BaseObject::SetMesh(const std::string& name) {
  meshName = name;
  OnValueChanged();
}

std::vector<std::string> BaseObject::GetMeshNames() const {
  switch (objectType) {
    case ObjectType::Character:
    case ObjectType::Player:
    case ObjectType::Attractor:
      return MeshAssets::GetCharacterNames(objectType);
    case ObjectType::Button:
      return {};
    default:
      return MeshAssets::GetMeshNames(objectType);
  }
}

MeshDataPtr BaseObject::GetMeshData() const {
  // Characters and players are copied from template nodes, and buttons have no mesh name, so none
  // of the three has a mesh record.
  if (objectType == ObjectType::Character || objectType == ObjectType::Button || objectType == ObjectType::Player)
    return nullptr;
  return MeshAssets::GetMeshData(objectType, meshName);
}

// An index into the theme's buttonColors. It may exceed the palette of the current theme;
// GetMaterial limits it before use.
int BaseObject::GetDefaultColorIndex() const {
  const ColorStyles* styles = ColorStyles::Instance();
  if (!styles) return 0;
  switch (objectType) {
    case ObjectType::MoveableObject: return styles->moveableObjectColorDefault;
    case ObjectType::DynamicObject: return styles->dynamicObjectColorDefault;
    case ObjectType::Bomb: return styles->bombObjectColorDefault;
    case ObjectType::SpinningObject: return styles->spinningObjectColorDefault;
    case ObjectType::Destructible: return styles->destructibleObjectColorDefault;
    case ObjectType::Shield: return styles->forceFieldObjectColorDefault;
    case ObjectType::Attractor: return styles->attractorsObjectColorDefault;
    default: return 0;
  }
}

// --- building ---

void BaseObject::OnValueChanged() {
  // Must come first: the build fills lists and pivots that RemoveChildren has just emptied.
  RemoveChildren();
  if (objectType == ObjectType::Button) meshName.clear();
  else if (!meshName.empty()) CreateGraphicsAndColliders();
  // After the build: the behaviours' own rebuilds look up the nodes made above.
  ValidateControlls();
  // Named after the build, which may have replaced meshName. The kind's number indexes the name
  // table directly, so the table has to follow the enum's order.
  sceneObject().SetName(std::string(engine::EnumNames<ObjectType>::Get()[size_t(objectType)]) + "_" + meshName);
  // Waits until the model and the behaviours are in place, so that nodes made by either receive
  // their layer.
  SetLayer();
  // After SetLayer, which has just put the whole subtree, debris included, on the destructible
  // layer.
  if (objectType == ObjectType::Destructible)
    if (Destructible* destructible = destructibleObj.get()) destructible->SetDebrisLayer();
  // A convex collider would span the hollows of a floor mesh; the exact triangles keep its real
  // shape.
  if (objectType == ObjectType::Floor)
    for (auto& c : meshColliders)
      if (c) c->SetConvex(false);
  if (KeepsReplayController(objectType)) {
    // A recorder already on the node is adopted before a new one is added, so repeated rebuilds do
    // not stack them up.
    if (!replayController) replayController = GetComponent<ReplayController>();
    if (!replayController) replayController = sceneObject().AddComponent<ReplayController>();
  } else {
    // The handle may be empty while the component exists, for instance after the kind was changed,
    // so the node is searched as well.
    ReplayController* existing = replayController ? replayController.get() : GetComponent<ReplayController>();
    if (existing) engine::Destroy(existing);
    replayController.Reset();
  }
  // Needs the mover that ValidateControlls made above; before that the call would do nothing.
  if (objectType == ObjectType::MoveableObject && ShouldUseOnActionMovementTrigger())
    SetMovementTrigger(ObjectMovementController3D::MovementTrigger::OnAction);
  // Repeated on each full rebuild, because the colliders are created anew. They are switched off
  // rather than left out, so the lists stay filled.
  if (disableColliders) {
    for (auto& c : meshColliders)
      if (c) c->SetEnabled(false);
    for (auto& c : boxColliders)
      if (c) c->SetEnabled(false);
    for (auto& c : sphereColliders)
      if (c) c->SetEnabled(false);
  }
}

// The lighter rebuild, used when a bomb is linked to or released from a button. Behaviours, node
// name and replay recorder stay as they are.
void BaseObject::RebuildModel() {
  // The old model goes first: building over it would leave two models and two sets of colliders.
  RemoveChildren();
  if (!meshName.empty()) CreateGraphicsAndColliders();
  SetLayer();
}

void BaseObject::RemoveChildren() {
  // A copy, since SetParent below takes nodes out of the list being walked.
  std::vector<engine::Transform*> children = transform().children();
  for (engine::Transform* child : children) {
    engine::SceneObject& node = child->sceneObject();
    // Switching the node off and detaching it takes effect here, whenever the destruction itself
    // happens, so the lookups of the following build do not meet the old model.
    node.SetActive(false);
    engine::Destroy(&node);
    child->SetParent(nullptr, false);
  }
  // The handles point at nodes just destroyed; the build passes these lists and pivots on as the
  // parts to reuse.
  meshObjects.clear();
  boxColliders.clear();
  meshColliders.clear();
  sphereColliders.clear();
  debrisMeshObjects.clear();
  debrisMeshColliders.clear();
  objectPivot.Reset();
  debrisPivot.Reset();
  meshesTransform.Reset();
  collidersTransform.Reset();
}

void BaseObject::CreateGraphicsAndColliders() {
  // Figures are copied whole from a template and return early; the other kinds are assembled below
  // from a mesh record.
  if (objectType == ObjectType::Character || objectType == ObjectType::Player) {
    engine::SceneObject* characterTemplate = MeshAssets::GetCharacterMeshData(meshName);
    if (!characterTemplate) {
      engine::Log::Warning("BaseObject {}: no character template named {}", sceneObject().name(), meshName);
      return;
    }
    engine::SceneObject* copy = engine::Instantiate(*characterTemplate, &transform(), false);
    if (!copy) return;
    // Drops the template's own placement, so the figure stands exactly on the prop's origin.
    copy->transform().SetLocalPosition(engine::Vec3(0));
    copy->transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
    copy->transform().SetLocalScale(engine::Vec3(1));
    MeshAssets::Utility::EnsureUnselectOnChildren(*copy);
    // Fetched once and shared by the figure's renderers. Nodes with "Throw" in their name keep
    // their own material, here as in UpdateTheme.
    engine::MaterialPtr material = GetMaterial();
    for (engine::MeshRenderer* r : sceneObject().GetComponentsInChildren<engine::MeshRenderer>(true))
      if (r->sceneObject().name().find("Throw") == std::string::npos) r->SetSharedMaterial(material);
    return;
  }
  if (objectType == ObjectType::Destructible) {
    // Debris is optional: a mesh named Crate gets it only if the library lists CrateDebris.
    std::vector<std::string> debrisNames = MeshAssets::GetDebrisMeshNames();
    if (std::find(debrisNames.begin(), debrisNames.end(), meshName + "Debris") != debrisNames.end()) LoadDebris();
  }
  std::vector<std::string> valid = MeshAssets::GetMeshNames(objectType);
  // A kind without any meshes ends here without a model and without a warning.
  if (valid.empty()) return;
  // An unknown name is replaced for good, so the node's name and later rebuilds use the valid one.
  if (std::find(valid.begin(), valid.end(), meshName) == valid.end()) meshName = valid.front();
  MeshDataPtr data = GetMeshData();
  if (!data) {
    engine::Log::Warning("BaseObject {}: the mesh library has no record for {}", sceneObject().name(), meshName);
    return;
  }
  engine::SceneObject* pivot =
      MeshAssets::Utility::EnsureTransformSimple("ObjectPivot", objectPivot.get(), &transform(), true);
  objectPivot = pivot;
  pivot->transform().SetLocalPosition(engine::Vec3(0));
  pivot->transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
  pivot->transform().SetLocalScale(engine::Vec3(1));
  MeshAssets::Utility::EnsureMeshes(*data, meshObjects, boxColliders, meshColliders, sphereColliders, meshesTransform,
                                    collidersTransform, pivot->transform(), GetMaterial());
  MeshAssets::Utility::EnsureUnselectOnChildren(*pivot);
}

void BaseObject::LoadDebris() {
  // Debris hangs from a pivot of its own beside ObjectPivot, which lets GetCombinedMesh leave it
  // out.
  engine::SceneObject* pivot =
      MeshAssets::Utility::EnsureTransformSimple("DebrisObjectPivot", debrisPivot.get(), &transform(), true);
  debrisPivot = pivot;
  MeshDataDebrisPtr debris = MeshAssets::GetDebrisMeshData(meshName + "Debris");
  if (!debris) return;
  // The callback gives the debris parts their DestructiblePart component as they are made.
  MeshAssets::Utility::EnsureMeshesDebris(*debris, debrisMeshObjects, debrisMeshColliders, *pivot, GetMaterial(),
                                          [](engine::SceneObject& part) { part.AddComponent<DestructiblePart>(); });
  MeshAssets::Utility::EnsureUnselectOnChildren(*pivot);
}

// Brings one behaviour in line with the kind: adds it if wanted and absent, destroys it if present
// and unwanted. T must offer CleanUp and OnValueChanged. Being defined in a source file, the
// template can be used only where this definition is visible.
template <class T>
void BaseObject::ValidateControll(bool& exit, engine::Handle<T>& remembered, bool keep) {
  T* present = remembered ? remembered.get() : GetComponent<T>();
  if (!keep) {
    if (present) {
      // Before Destroy, while the component can still undo what it set up.
      present->CleanUp();
      exit = true;
      engine::Destroy(present);
    }
    remembered.Reset();
    return;
  }
  if (!present) present = sceneObject().AddComponent<T>();
  remembered = present;
  // Runs for a behaviour that was already there too, since the nodes it works with have just been
  // rebuilt.
  present->OnValueChanged();
}

void BaseObject::ValidateControlls() {
  bool exit = false;
  // At most one of these conditions is true, so a prop that changes kind loses its old behaviour
  // and keeps one at most.
  ValidateControll(exit, objectMovementController, objectType == ObjectType::MoveableObject);
  ValidateControll(exit, dynamicObjectController, objectType == ObjectType::DynamicObject);
  ValidateControll(exit, characterObj, objectType == ObjectType::Character);
  ValidateControll(exit, bombObj, objectType == ObjectType::Bomb);
  ValidateControll(exit, buttonController, objectType == ObjectType::Button);
  ValidateControll(exit, spinningObj, objectType == ObjectType::SpinningObject);
  ValidateControll(exit, destructibleObj, objectType == ObjectType::Destructible);
  ValidateControll(exit, shieldObj, objectType == ObjectType::Shield);
  ValidateControll(exit, attractorCtrl, objectType == ObjectType::Attractor);
  // The player is treated apart: its controller sits on the figure below the prop, which
  // RemoveChildren has replaced, so the old handle is useless.
  playerController.Reset();
  if (objectType != ObjectType::Player) return;
  PlayerController* player = GetComponentInChildren<PlayerController>(true);
  // rfind from position 0 is a prefix test, so a figure whose node name adds something after
  // meshName is still found.
  if (!player) {
    // The generated template carries no game components: the controller goes on the figure's root.
    for (engine::Transform* child : transform().children())
      if (!child->sceneObject().IsDestroyed() && child->sceneObject().name().rfind(meshName, 0) == 0) {
        player = child->sceneObject().AddComponent<PlayerController>();
        break;
      }
  }
  if (player) player->OnValueChanged();
  playerController = player;
}

PlayerController* BaseObject::GetPlayerController() const { return playerController.get(); }

// Overwrites layers throughout the subtree for most kinds, so anything that wants a different
// layer on a part must set it afterwards.
void BaseObject::SetLayer() {
  LayerManager* layers = LayerManager::Instance();
  if (!layers) {
    engine::Log::Warning("BaseObject {}: no layer table; layers left as they are", sceneObject().name());
    return;
  }
  engine::SceneObject& node = sceneObject();
  switch (objectType) {
    case ObjectType::StaticObject:
      SetLayerRecursively(node, layers->defaultLayer);
      break;
    case ObjectType::MoveableObject:
    case ObjectType::DynamicObject:
    case ObjectType::Button:
    case ObjectType::SpinningObject:
      SetLayerRecursively(node, layers->dynamicLayer);
      break;
    case ObjectType::Character:
      // The root and the body parts get separate layers, so collision rules can tell the character
      // as a whole from its limbs.
      node.SetLayer(layers->characterLayer);
      SetChildrenLayer(node, layers->characterPart);
      break;
    case ObjectType::Bomb:
      SetLayerRecursively(node, layers->bombLayer);
      break;
    case ObjectType::Destructible:
      SetLayerRecursively(node, layers->destructibleLayer);
      break;
    // Nothing is assigned: the figure keeps the layers it has.
    case ObjectType::Player:
      break;
    case ObjectType::Shield:
    case ObjectType::Attractor:
      // The root acts as the trigger, while the visible parts below collide like other dynamic
      // props.
      node.SetLayer(layers->triggerLayer);
      SetChildrenLayer(node, layers->dynamicLayer);
      break;
    case ObjectType::Floor:
      SetLayerRecursively(node, layers->groundLayer);
      break;
  }
}

// Asks the running game first, then any level in the scene, inactive ones included, and ends with
// a default theme. The result refers to data owned elsewhere, so use it at once rather than
// storing it.
const ColorStyleData& BaseObject::CurrentTheme() {
  const ColorStyleData* theme = nullptr;
  if (GameManager::HasInstance()) theme = GameManager::Instance()->GetCurrentColorStyleData();
  else if (Level* level = engine::FindObjectOfType<Level>(true)) theme = level->CurrentTheme();
  static const ColorStyleData fallback;
  return theme ? *theme : fallback;
}

// More than a getter: for tinted kinds it also settles selectedColorIndex and stores buttonColor,
// which the tint below reads.
engine::MaterialPtr BaseObject::GetMaterial() {
  const ColorStyleData& theme = CurrentTheme();
  if (IsTintedKind(objectType)) {
    const std::vector<engine::Color>& palette = theme.buttonColors;
    // A negative index means that no colour has been chosen yet.
    if (selectedColorIndex < 0) selectedColorIndex = GetDefaultColorIndex();
    // The button's colour wins, and the prop's own index is not overwritten by it.
    if (const ButtonController* button = connectedButton.get()) {
      buttonColor = button->ButtonColor();
    } else if (palette.empty()) {
      engine::Log::Warning("BaseObject {}: the theme {} has no button colours", sceneObject().name(), theme.name);
    } else {
      // With 5 colours an index of 7 becomes 4, and the lowered value is kept even if a longer
      // palette follows.
      if (selectedColorIndex >= int(palette.size())) selectedColorIndex = int(palette.size()) - 1;
      buttonColor = palette[size_t(selectedColorIndex)];
    }
  }
  auto shared = [](const std::shared_ptr<engine::Material>& m) { return m ? m : FallbackMaterial(); };
  switch (objectType) {
    case ObjectType::StaticObject:
    case ObjectType::Button:
      return shared(theme.objectsMaterial);
    case ObjectType::Character:
    case ObjectType::Player:
      return shared(theme.characterMaterial);
    case ObjectType::Floor:
      return shared(theme.floorMaterial);
    default: {
      const std::shared_ptr<engine::Material>& base =
          objectType == ObjectType::Shield ? theme.forcefieldMaterial : theme.colorMaterial;
      // The clone keeps the tint off the theme's shared material, which would otherwise recolour
      // every prop using it. Each call returns a new copy.
      engine::MaterialPtr copy = shared(base)->Clone();
      copy->SetColor("_Color", buttonColor);
      return copy;
    }
  }
}

void BaseObject::UpdateTheme() {
  // GetMaterial runs once per mesh, so each part of a tinted prop has its own material copy.
  for (auto& m : meshObjects)
    if (m) m->SetMaterial(GetMaterial());
  for (auto& m : debrisMeshObjects)
    if (m) m->SetMaterial(GetMaterial());
  if (objectType == ObjectType::Player || objectType == ObjectType::Character)
    for (engine::MeshRenderer* r : sceneObject().GetComponentsInChildren<engine::MeshRenderer>(false))
      if (r->sceneObject().name().find("Throw") == std::string::npos) r->SetSharedMaterial(GetMaterial());
  if (objectType == ObjectType::Button)
    if (ButtonController* button = buttonController.get()) button->UpdateTheme();
}

void BaseObject::CleanUpForSaving() {
  // Walks a copy, so the loop does not depend on how Destroy treats the child list. Unlike
  // RemoveChildren it leaves the handles alone.
  for (engine::Transform* child : std::vector<engine::Transform*>(transform().children()))
    engine::Destroy(&child->sceneObject());
}

// Moves the prop to the origin for a moment, so the parts' world matrices describe them relative
// to the prop. A part at x 12 on an unrotated, unscaled prop at x 10 is combined at x 2. The pose
// must be put back on every way out, so do not add a return in between.
engine::MeshPtr BaseObject::GetCombinedMesh() {
  engine::Transform& t = transform();
  const engine::Vec3 position = t.position();
  const engine::Quat rotation = t.rotation();
  const engine::Vec3 scale = t.localScale();
  t.SetPosition(engine::Vec3(0));
  t.SetRotation(engine::Quat(1, 0, 0, 0));
  t.SetLocalScale(engine::Vec3(1));
  engine::SceneObject& root = objectPivot ? *objectPivot : sceneObject();
  std::vector<engine::CombineInstance> parts;
  for (engine::MeshFilter* f : root.GetComponentsInChildren<engine::MeshFilter>(false))
    if (f->sharedMesh()) parts.push_back({f->sharedMesh().get(), f->transform().localToWorldMatrix()});
  // A prop with no mesh to combine gives null, which callers have to expect.
  engine::MeshPtr combined = parts.empty() ? nullptr : engine::CombineMeshes(parts);
  t.SetPosition(position);
  t.SetRotation(rotation);
  t.SetLocalScale(scale);
  return combined;
}

// --- button wiring ---

void BaseObject::OnConnectedToButton(ButtonController* button) {
  if (ObjectMovementController3D* mover = objectMovementController.get()) mover->ConnectedToButton();
  if (DynamicObjectController* dynamic = dynamicObjectController.get()) dynamic->ConnectedToButton();
  if (Bomb* bomb = bombObj.get()) {
    bomb->ConnectedToButton();
    // The bomb is told first and its model rebuilt after; UpdateTheme at the end then colours the
    // new meshes.
    RebuildModel();
  }
  isConnectedToButton = true;
  // Must be set before UpdateTheme, since GetMaterial reads the colour from this link.
  connectedButton = button;
  UpdateTheme();
}

void BaseObject::OnRemovedFromButton() {
  if (ObjectMovementController3D* mover = objectMovementController.get()) mover->RemovedFromButton();
  if (DynamicObjectController* dynamic = dynamicObjectController.get()) dynamic->RemovedFromButton();
  if (Bomb* bomb = bombObj.get()) {
    bomb->RemovedFromButton();
    RebuildModel();
  }
  if (AttractorController* attractor = attractorCtrl.get()) attractor->RemovedFromButton();
  // Goes back to the kind's default, not to the colour chosen before the button was connected.
  selectedColorIndex = GetDefaultColorIndex();
  isConnectedToButton = false;
  connectedButton.Reset();
}

// Ensures that no button but the given one targets this prop. Slots in targets are emptied in
// place, so the list keeps its length and order, while entries in targetsTemp are erased. The
// prop's own link is not touched here.
void BaseObject::BreakOtherInstances(ButtonController* button) {
  for (ButtonController* other : engine::FindObjectsOfType<ButtonController>(true)) {
    if (other == button) continue;
    for (auto& target : other->targets)
      if (target.get() == this) target.Reset();
    std::erase_if(other->targetsTemp, [this](const engine::Handle<BaseObject>& h) { return h.get() == this; });
  }
}

// --- events ---

void BaseObject::HitByBullet(const engine::Vec3& point, const engine::Vec3& normal, const engine::Vec3& bulletDirection,
                             BulletType bulletType) {
  // Live hits must not disturb the motion being played back.
  if (ReplayManager::isPlayingReplay()) return;
  switch (objectType) {
    case ObjectType::MoveableObject:
      if (startMovementOnBulletHit) StartMovement();
      break;
    case ObjectType::Character:
      if (Character* c = characterObj.get()) c->HitByBullet(point, normal, bulletDirection, bulletType);
      break;
    case ObjectType::Player:
      if (PlayerController* p = playerController.get()) p->HitByBullet(point, normal, bulletDirection, bulletType);
      break;
    case ObjectType::Attractor:
      if (AttractorController* a = attractorCtrl.get()) a->HitByBullet(point, normal, bulletType);
      break;
    // The remaining kinds do not react to the bullet here.
    default:
      break;
  }
}

void BaseObject::BombHit(const engine::Vec3& force) {
  if (ReplayManager::isPlayingReplay()) return;
  switch (objectType) {
    case ObjectType::DynamicObject:
      if (DynamicObjectController* d = dynamicObjectController.get()) d->BombHit(force);
      break;
    case ObjectType::Character:
      if (Character* c = characterObj.get()) c->BombHit(force);
      break;
    case ObjectType::Destructible:
      if (Destructible* d = destructibleObj.get()) d->BombHit(force);
      break;
    // A blast reaches other bombs as well, so one bomb can affect the next.
    case ObjectType::Bomb:
      if (Bomb* b = bombObj.get()) b->BombHit(force);
      break;
    case ObjectType::Attractor:
      if (AttractorController* a = attractorCtrl.get()) a->BombHit(force);
      break;
    default:
      break;
  }
}

void BaseObject::OnActionFromButton() {
  if (ReplayManager::isPlayingReplay()) return;
  switch (objectType) {
    case ObjectType::DynamicObject:
      if (DynamicObjectController* d = dynamicObjectController.get()) d->MakeDynamic();
      break;
    case ObjectType::Character:
      if (Character* c = characterObj.get()) c->OnActionFromButton();
      break;
    case ObjectType::MoveableObject:
      if (ObjectMovementController3D* mover = objectMovementController.get()) {
        // The first press starts the movement; once the prop has moved, further presses toggle it
        // between active and inactive.
        if (mover->HasMoved()) mover->ToggleMovementActivated();
        else mover->StartMovement();
      }
      break;
    case ObjectType::Bomb:
      if (Bomb* b = bombObj.get()) b->Explode();
      break;
    case ObjectType::Shield:
      if (Shield* shield = shieldObj.get()) shield->ToggleShield();
      break;
    case ObjectType::Attractor:
      if (AttractorController* a = attractorCtrl.get()) a->OnActionFromButton();
      break;
    default:
      break;
  }
}

void BaseObject::StartMovement() {
  // Checked again here because collisions, bullets and outside callers all arrive by this method.
  if (ReplayManager::isPlayingReplay()) return;
  if (ObjectMovementController3D* mover = objectMovementController.get()) mover->StartMovement();
}

void BaseObject::InRangeOfAttractor(AttractorController* attractor) {
  // Needs no test of the kind: ValidateControlls leaves characterObj empty on anything but a
  // character.
  if (Character* c = characterObj.get()) c->InRangeOfAttractor(attractor);
}

// Called by the replay itself, hence without the replay check that the other events have.
void BaseObject::OnStartPlayback() {
  if (Character* c = characterObj.get()) c->StartedPlayback();
  if (ObjectMovementController3D* mover = objectMovementController.get()) mover->StartedPlayback();
  if (DynamicObjectController* d = dynamicObjectController.get()) d->StartedPlayback();
}

void BaseObject::PlayerDataValueChanged() {
  // Moves the whole player figure once the level is won. SetLayer does nothing for a player, so it
  // will not undo this.
  if (PlayerData::LevelState() != PlayerData::LevelStateEnum::Won || objectType != ObjectType::Player) return;
  if (LayerManager* layers = LayerManager::Instance()) SetLayerRecursively(sceneObject(), layers->noObjectCollision);
}

// --- engine hooks ---

void BaseObject::Awake() { replayListeners_ = ReplayManager::AddListeners({}, {}, [this] { OnStartPlayback(); }, {}); }

void BaseObject::OnEnable() {
  // The callback holds a bare this, so OnDisable has to remove it. The replay listeners instead
  // last from Awake to OnDestroy, so a prop that is switched off still hears that playback starts.
  playerDataSubscription_ = PlayerData::OnValueChanged.Subscribe([this] { PlayerDataValueChanged(); });
}

void BaseObject::OnDisable() {
  PlayerData::OnValueChanged.Unsubscribe(playerDataSubscription_);
  playerDataSubscription_ = 0;
}

void BaseObject::OnDestroy() {
  // Must happen before the prop is gone, as these callbacks capture this too.
  ReplayManager::RemoveListeners(replayListeners_);
  replayListeners_ = {};
}

void BaseObject::Update() {
  // A prop that falls below the limit is switched off, not destroyed, so its handles and replay
  // listeners stay valid.
  if (transform().position().y < GameSettings::InGame().deactivateAtYPos) sceneObject().SetActive(false);
}

void BaseObject::OnCollisionEnter(const engine::Collision& collision) {
  // Scenery without a rigidbody cannot start the movement.
  if (ReplayManager::isPlayingReplay() || !startMovementOnDynamicHit || !collision.rigidbody) return;
  // Looks on the rigidbody's own node, so the body that hits must sit on the same node as its
  // BaseObject.
  BaseObject* other = collision.rigidbody->sceneObject().GetComponent<BaseObject>();
  if (other && other->objectType == ObjectType::DynamicObject) StartMovement();
}

}  // namespace trickshot
