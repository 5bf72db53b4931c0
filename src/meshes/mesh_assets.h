// MeshAssets: the game's library of prop geometry, the data asset "MeshAssets". It loads the
// source models of every folder in foldersToLoad from "FBX/<folder>/", turns each into a MeshData
// record, groups the records by prop kind (one list per ObjectType, in the kind's authored name
// order), loads the debris models of "FBX/Debris" and the physics materials of "PhysicsMaterial".
// Name look-ups that miss give the list's first record (or null for an empty list).
// MeshAssets::Utility builds a prop's mesh and collider nodes from a record.
#pragma once

#include "engine/data/prefab.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_material.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "src/foundation/asset_singleton.h"
#include "src/meshes/mesh_data.h"
#include "src/meshes/mesh_object.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace trickshot {

class MeshAssets : public SingletonAssetCustom<MeshAssets> {
  TRICKSHOT_TYPE(MeshAssets)
 public:
  // --- authored ---
  engine::AssetPtr<engine::Mesh> arrowMesh;
  engine::AssetPtr<engine::Mesh> arrowMesh2Way;
  engine::AssetPtr<engine::Mesh> arrowMeshRotation;
  std::vector<engine::Handle<engine::SceneObject>> characterDataList;  // character and player templates
  std::vector<MeshDataList> meshDataList;                              // one per ObjectType
  std::vector<std::string> foldersToLoad;
  std::vector<std::string> meshesWithNoArrows;
  // --- derived by the reload ---
  std::vector<MeshObjectList> meshObjectsList;
  std::vector<std::shared_ptr<engine::Prefab>> meshes;  // every model loaded from the folders
  std::vector<MeshDataPtr> meshData;                     // their records, same order
  std::vector<engine::AssetPtr<engine::PhysicsMaterial>> physicsMaterials;
  std::vector<std::shared_ptr<engine::Prefab>> debrisObjects;
  std::vector<MeshDataDebrisPtr> debrisData;
  std::vector<std::string> debrisMeshNames;
  bool isInit = false;

  void Reflect(engine::FieldVisitor& v) override;

  // Reloads once (then keeps the debris names); later calls do nothing.
  void Init() override;
  // The reload: records, lists by kind, debris, physics materials.
  void OnValueChanged() override;
  // Reloads the library.
  static void Refresh();

  // The record of that name from the flat list (the first record when missing).
  static MeshDataPtr GetMeshData(const std::string& name);
  // The record of that name from the kind's list (the first of that list when missing).
  static MeshDataPtr GetMeshData(ObjectType type, const std::string& name);
  // A record built from a source model; an empty record for none.
  static MeshDataPtr GetMeshData(const engine::SceneObject* source);
  // Reloads, then the record names of the kind's list.
  static std::vector<std::string> GetMeshNames(ObjectType type);
  // The non-empty authored names of the kind, without reloading.
  static std::vector<std::string> GetCharacterNames(ObjectType type);
  // The first character or player template of that name, or null.
  static engine::SceneObject* GetCharacterMeshData(const std::string& name);
  // Reloads, then every record name followed by every template name.
  static std::vector<std::string> GetAllMeshNames();
  // The first source model of that name, or null.
  engine::SceneObject* GetMeshObject(const std::string& name) const;
  // The source models of a kind.
  static std::vector<engine::Handle<engine::SceneObject>> GetMeshObjects(ObjectType type);
  // The debris record of that name (the first when missing).
  static MeshDataDebrisPtr GetDebrisMeshData(const std::string& name);
  // The debris names captured at initialisation.
  static std::vector<std::string> GetDebrisMeshNames();
  // Reloads, then the names of the debris records.
  static std::vector<std::string> debrisMeshDataNames();
  // A debris record built from a debris model; nameless and empty for none.
  static MeshDataDebrisPtr GetDebrisData(const engine::SceneObject* source);
  // Every physics material under "PhysicsMaterial".
  void LoadPhyicsMaterials();
  // The physics material of that name, or null.
  static engine::AssetPtr<engine::PhysicsMaterial> GetPhysicsMaterial(const std::string& name);
  // False for the names in meshesWithNoArrows.
  static bool ShouldAddArrowsToMesh(const std::string& meshName);
  // The meshes of the nodes whose name contains `meshName`.
  static std::vector<engine::MeshPtr> GetMeshesFromMeshFilters(const std::string& meshName,
                                                               const std::vector<engine::MeshFilter*>& nodes);

  // The entry named `name`, else the first entry, else null.
  template <class R>
  static R GetMeshDataFromList(const std::vector<R>& list, const std::string& name) {
    for (const R& r : list)
      if (r && r->name == name) return r;
    return list.empty() ? R() : list.front();
  }
  // Reloads, then the names of the entries (empty for null entries).
  template <class R>
  static std::vector<std::string> GetMeshDataNames(const std::vector<R>& list) {
    if (MeshAssets* a = Instance()) a->OnValueChanged();
    std::vector<std::string> names;
    for (const R& r : list) names.push_back(r ? r->name : std::string());
    return names;
  }
  // Every source model at `path` into `objects`, and `getData` of each into `records`.
  template <class R>
  static void EnsureMeshDataList(std::vector<std::shared_ptr<engine::Prefab>>& objects, std::vector<R>& records,
                                 const std::string& path, const std::function<R(const engine::SceneObject*)>& getData);

  struct Utility;

 private:
  bool reloading_ = false;
  // What the mesh records were last built from: the names per object type and the asset store.
  // Lookups build them again only when either changed (building them reads the asset store).
  std::vector<std::vector<std::string>> indexedNames_;
  const engine::AssetStore* indexedStore_ = nullptr;
  bool IndexIsCurrent() const;
};

// Building prop nodes from records.
struct MeshAssets::Utility {
  // Called on each new debris node, so the destructible can add its part behaviour.
  using PartHook = std::function<void(engine::SceneObject&)>;

  // `node`, or a new node `name`, under `parent` at `localPos` with identity rotation and unit scale.
  static engine::SceneObject* EnsureTransform(const std::string& name, engine::SceneObject* node, engine::Transform* parent,
                                              const engine::Vec3& localPos, bool addUnselect);
  // The same without touching the placement.
  static engine::SceneObject* EnsureTransformSimple(const std::string& name, engine::SceneObject* node,
                                                    engine::Transform* parent, bool addUnselect);
  // Marks the node and everything below it.
  static void EnsureUnselectOnChildren(engine::SceneObject& node);
  // With `add`: the remembered, found or new component; without: destroys it. Returns what remains.
  template <class T>
  static T* EnsureComponent(bool add, engine::SceneObject& node, engine::Handle<T>& remembered) {
    if (add) {
      if (!remembered) remembered = node.GetComponent<T>();
      if (!remembered) remembered = node.AddComponent<T>();
      return remembered.get();
    }
    T* existing = remembered ? remembered.get() : node.GetComponent<T>();
    if (existing) node.scene().Destroy(existing);
    remembered.Reset();
    return nullptr;
  }
  // Brings `list` to one node per mesh under `parent`, placed and set up in order.
  template <class T>
  static void FillMeshList(const std::string& objName, std::vector<engine::Handle<T>>& list,
                           const std::vector<engine::MeshPtr>& meshList, engine::Transform& parent,
                           const std::function<void(T&, const engine::MeshPtr&)>& setupObject,
                           const std::vector<engine::Vec3>& localPositions);
  // A holder node `transformName` (first child of `parent`) filled with one node per mesh.
  static void EnsureMeshes(const std::string& transformName, const std::string& objName, const MeshPosition& meshList,
                           std::vector<engine::Handle<MeshObject>>& objList, engine::Handle<engine::SceneObject>& objTransform,
                           engine::Transform& parent, const std::function<void(MeshObject&, const engine::MeshPtr&)>& setup);
  // The prop build: "Meshes" with a "MeshObject" per visible mesh; "Colliders" with "BoxCollider",
  // "MeshCollider" and "SphereCollider" nodes by collider mesh name.
  static void EnsureMeshes(const MeshData& md, std::vector<engine::Handle<MeshObject>>& meshObjects,
                           std::vector<engine::Handle<engine::BoxCollider>>& colliders,
                           std::vector<engine::Handle<engine::MeshCollider>>& meshColliders,
                           std::vector<engine::Handle<engine::SphereCollider>>& sphereColliders,
                           engine::Handle<engine::SceneObject>& meshesTransform,
                           engine::Handle<engine::SceneObject>& collidersTransform, engine::Transform& transform,
                           const engine::MaterialPtr& material);
  // The same with every collider mesh as a convex mesh collider.
  static void EnsureMeshes(const MeshData& md, std::vector<engine::Handle<MeshObject>>& meshObjects,
                           std::vector<engine::Handle<engine::MeshCollider>>& colliders,
                           engine::Handle<engine::SceneObject>& meshesTransform,
                           engine::Handle<engine::SceneObject>& collidersTransform, engine::Transform& transform,
                           const engine::MaterialPtr& material);
  // The debris build under the pivot `aParent`: a "DebrisPart" per piece with a disabled convex
  // collider and a mesh object; the pivot ends inactive at its local origin.
  static void EnsureMeshesDebris(const MeshDataDebris& mdd, std::vector<engine::Handle<MeshObject>>& meshObjects,
                                 std::vector<engine::Handle<engine::MeshCollider>>& colliders, engine::SceneObject& aParent,
                                 const engine::MaterialPtr& material, const PartHook& onNewPart = {});
  // Fits a collider to a mesh; its node goes to "DefaultAlt" with `altLayer`, else "Default".
  static void SetupCollider(engine::BoxCollider& collider, const engine::Mesh& mesh, bool altLayer);
  static void SetupCollider(engine::SphereCollider& collider, const engine::Mesh& mesh, bool altLayer);
  static void SetupCollider(engine::MeshCollider& collider, const engine::Mesh& mesh, bool altLayer);
  // Makes `trigger` a convex trigger mesh collider of `mesh` at its node's origin.
  static void SetupTrigger3D(engine::MeshCollider& trigger, const engine::Mesh& mesh);
  // Sets the node's mesh, then its material.
  static void SetupMeshObject(MeshObject& meshObject, const engine::MeshPtr& mesh, const engine::MaterialPtr& material);
};

// Registers the MeshAssets data asset type.
void RegisterMeshAssets();

}  // namespace trickshot
