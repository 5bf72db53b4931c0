// BaseObject: the mesh-backed prop of a level. Its kind decides the nodes it builds from the mesh
// library, the layers it sits on, the material and tint it takes from the theme, the one
// behaviour component it keeps, and where bullets, explosions, buttons and attractors go.
//
// Built tree (names are literal): the prop node "<Kind>_<meshName>" holding this component and
// the kind's behaviour; "DebrisObjectPivot" (destructibles with debris); "ObjectPivot" with
// "Colliders" (BoxCollider / MeshCollider / SphereCollider nodes) and "Meshes" (MeshObject
// nodes). Characters and the player get a copy of their template instead.
#pragma once

#include "engine/core/event.h"
#include "engine/physics/collider.h"
#include "engine/render/material.h"
#include "src/foundation/small_components.h"
#include "src/meshes/mesh_data.h"
#include "src/meshes/mesh_object.h"
#include "src/meshes/object_type.h"
#include "src/objects/object_movement_controller_3d.h"
#include "src/player/bullet_type.h"
#include "src/replay/replay_manager.h"

#include <string>
#include <vector>

namespace trickshot {

class AttractorController;
class Bomb;
class ButtonController;
class Character;
class Destructible;
class DynamicObjectController;
class PlayerController;
class ReplayController;
class Shield;
class SpinningObject;
struct ColorStyleData;

class BaseObject : public CommonBehaviour {
  TRICKSHOT_TYPE(BaseObject)
 public:
  // The prop's kind (shared with the mesh library, which keeps one list of models per kind).
  using ObjectType = trickshot::ObjectType;

  // --- settings ---
  ObjectType objectType = ObjectType::StaticObject;
  // --- the kind's behaviour (only the one of the prop's kind is kept) ---
  engine::Handle<ObjectMovementController3D> objectMovementController;  // MoveableObject
  engine::Handle<DynamicObjectController> dynamicObjectController;      // DynamicObject
  engine::Handle<ButtonController> buttonController;                    // Button
  engine::Handle<Character> characterObj;                               // Character
  engine::Handle<Bomb> bombObj;                                         // Bomb
  engine::Handle<SpinningObject> spinningObj;                           // SpinningObject
  engine::Handle<Destructible> destructibleObj;                         // Destructible
  engine::Handle<Shield> shieldObj;                                     // Shield
  engine::Handle<AttractorController> attractorCtrl;                    // Attractor
  engine::Handle<PlayerController> playerController;  // Player: found on the template copy
  std::string meshName;
  bool startMovementOnBulletHit = false;
  bool startMovementOnDynamicHit = false;
  bool killBulletOnHit = false;
  // --- built ---
  engine::Handle<engine::SceneObject> objectPivot;
  engine::Handle<engine::SceneObject> debrisPivot;
  engine::Handle<engine::SceneObject> meshesTransform;
  engine::Handle<engine::SceneObject> collidersTransform;
  std::vector<engine::Handle<MeshObject>> meshObjects;
  std::vector<engine::Handle<engine::BoxCollider>> boxColliders;
  std::vector<engine::Handle<engine::MeshCollider>> meshColliders;
  std::vector<engine::Handle<engine::SphereCollider>> sphereColliders;
  std::vector<engine::Handle<MeshObject>> debrisMeshObjects;
  std::vector<engine::Handle<engine::MeshCollider>> debrisMeshColliders;
  engine::Handle<ReplayController> replayController;
  // --- theme and buttons ---
  bool isConnectedToButton = false;
  engine::Color buttonColor = engine::Color::White();
  int selectedColorIndex = -1;  // into the theme's button palette; below 0: the kind's default
  engine::Handle<ButtonController> connectedButton;  // the button targeting the prop, or none
  bool useDefaultColor = false;  // authored; has no effect
  bool disableColliders = false;
  engine::MeshPtr combinedMesh;
  bool showGizmos = true;

  void Reflect(engine::FieldVisitor& v) override;

  // --- accessors ---
  // The mesh name; an attractor without one takes the first radio name of the library.
  const std::string& MeshName();
  bool IsConnectedToButton() const { return isConnectedToButton; }
  bool KillBulletOnHit() const { return killBulletOnHit; }
  bool StartMovementOnBulletHit() const { return startMovementOnBulletHit; }
  bool StartMovementOnDynamicHit() const { return startMovementOnDynamicHit; }
  ObjectType GetObjectType() const { return objectType; }
  void SetObjectType(ObjectType type) { objectType = type; }
  const std::string& GetMeshName() const { return meshName; }
  PlayerController* GetPlayerController() const;
  // Sets the mesh name and rebuilds.
  void SetMesh(const std::string& name);
  bool ShouldUseOnActionMovementTrigger() const { return startMovementOnBulletHit || startMovementOnDynamicHit; }
  // Sets what starts the prop's movement (a moving prop only).
  void SetMovementTrigger(ObjectMovementController3D::MovementTrigger trigger);
  // Whether this button's targets hold `prop`; a list copy of them (none for other kinds).
  bool IsButtonTarget(const BaseObject* prop) const;
  std::vector<BaseObject*> GetButtonTargets() const;
  // The names a prop of this kind may use (none for a button).
  std::vector<std::string> GetMeshNames() const;
  // The library record of the prop (none for characters, buttons and the player).
  MeshDataPtr GetMeshData() const;
  // The theme-independent palette index of the kind (0 for untinted kinds).
  int GetDefaultColorIndex() const;

  // --- building and theming ---
  // The rebuild: nodes, behaviour, name, layers, recorder, collider switches.
  void OnValueChanged() override;
  // Destroys every direct child and forgets the built nodes.
  void RemoveChildren();
  void CreateGraphicsAndColliders();
  // The model and colliders built again from the mesh library (a bomb wired to or from a button).
  void RebuildModel();
  void LoadDebris();
  // Keeps the behaviour of the prop's kind and removes the others.
  void ValidateControlls();
  void SetLayer();
  // The kind's material: shared for untinted kinds, a new tinted copy for the others.
  engine::MaterialPtr GetMaterial();
  // Re-applies GetMaterial to every built mesh (and template renderers of characters).
  void UpdateTheme();
  void ApplyColorOnConnectedObjects() { UpdateTheme(); }
  // Destroys the built children so that a saved prop holds only its settings.
  void CleanUpForSaving();
  // One new mesh of every active mesh below the pivot, placed relative to the prop (its pose is
  // restored afterwards); null when there is none.
  engine::MeshPtr GetCombinedMesh();

  // --- button wiring (called by ButtonController) ---
  // The prop became a target of `button`: the behaviours are told and it takes the button's colour.
  void OnConnectedToButton(ButtonController* button);
  // The prop is no target any more; it keeps its tint until the theme is next applied.
  void OnRemovedFromButton();
  // Every other button in the scene forgets this prop: it answers to one button at a time.
  void BreakOtherInstances(ButtonController* button);

  // --- events (all ignored while a replay plays) ---
  void HitByBullet(const engine::Vec3& point, const engine::Vec3& normal, const engine::Vec3& bulletDirection,
                   BulletType bulletType);
  // An explosion reached the prop with this force (the explosion routine, Bomb::Explode).
  void BombHit(const engine::Vec3& force);
  void HitByExplosion(const engine::Vec3& force) { BombHit(force); }
  void OnActionFromButton();
  void StartMovement();
  void InRangeOfAttractor(AttractorController* attractor);
  void OnStartPlayback();
  void PlayerDataValueChanged();

  // --- engine hooks ---
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  // The theme in use: the game manager's, else the level's in the scene, else a default one.
  static const ColorStyleData& CurrentTheme();

 private:
  template <class T>
  void ValidateControll(bool& exit, engine::Handle<T>& remembered, bool keep);

  ReplayListeners replayListeners_;
  engine::SubscriptionId playerDataSubscription_ = 0;
};

// Whether a kind takes a tint from the theme's palette.
bool IsTintedKind(ObjectType type);

}  // namespace trickshot
