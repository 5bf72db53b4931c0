/*
 * Loads source models through the asset store, condenses them into named records, and builds or
 * refreshes scene nodes from those records. OnValueChanged is the centre: it fills the flat lists
 * first and then resolves the authored names of the kinds against them, so that order matters. The
 * static look-ups go through Instance() and, apart from a few that reload, read what the last
 * reload left; without a library they give null, an empty result or a default. Utility works on
 * handle lists kept by the caller and reuses the nodes they name, so building a prop again updates
 * it instead of duplicating it.
 */
#include "src/meshes/mesh_assets.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "engine/physics/physics_system.h"

#include <cctype>

namespace trickshot {

using engine::Handle;
using engine::MeshPtr;
using engine::SceneObject;
using engine::Transform;
using engine::Vec3;

namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The "Default" or "DefaultAlt" layer, or 0 when the physics setup does not name them.
int ColliderLayer(bool altLayer) {
  // NameToLayer gives a negative number for an unknown name. A result of -1 becomes layer 0 here,
  // so SetLayer does not receive a negative layer.
  const int layer = engine::Physics::NameToLayer(altLayer ? "DefaultAlt" : "Default");
  return layer < 0 ? 0 : layer;
}

std::vector<Vec3> VerticesOf(const engine::Mesh& mesh) { return mesh.vertices(); }
// Copies the index range into a vector, the form in which SetMesh is given its triangles below.
std::vector<int> IndicesOf(const engine::Mesh& mesh) {
  return std::vector<int>(mesh.triangles().begin(), mesh.triangles().end());
}

}  // namespace

// Visits the authored fields alone. The derived lists are left out because OnValueChanged rebuilds
// them from these, so a new authored field has to be added here while a new derived one belongs in
// the reload.
void MeshAssets::Reflect(engine::FieldVisitor& v) {
  v.Field("arrowMesh", arrowMesh);
  v.Field("arrowMesh2Way", arrowMesh2Way);
  v.Field("arrowMeshRotation", arrowMeshRotation);
  v.Field("characterDataList", characterDataList);
  v.Field("meshDataList", meshDataList);
  v.Field("foldersToLoad", foldersToLoad);
  v.Field("meshesWithNoArrows", meshesWithNoArrows);
}

void MeshAssets::Init() {
  // The flag is set before the reload, so a call that comes back in while loading returns here
  // instead of starting over.
  if (isInit) return;
  isInit = true;
  OnValueChanged();
  // A snapshot: later reloads replace debrisData but leave debrisMeshNames as it was taken here.
  debrisMeshNames = debrisMeshDataNames();
}

void MeshAssets::Refresh() {
  if (MeshAssets* a = Instance()) a->OnValueChanged();
}

// Fills two parallel lists: records[i] is built from objects[i], and a prefab without a root is
// skipped in both. Both are emptied first, so without an asset store they end up empty rather than
// stale. The template is defined in this source file, so its instantiations have to be made here
// too.
template <class R>
void MeshAssets::EnsureMeshDataList(std::vector<std::shared_ptr<engine::Prefab>>& objects, std::vector<R>& records,
                                    const std::string& path, const std::function<R(const SceneObject*)>& getData) {
  objects.clear();
  records.clear();
  engine::AssetStore* store = engine::AssetStore::CurrentOrNull();
  if (!store) return;
  for (auto& prefab : store->LoadAll<engine::Prefab>(path)) {
    if (!prefab || !prefab->root()) continue;
    objects.push_back(prefab);
    records.push_back(getData(prefab->root()));
  }
}

void MeshAssets::OnValueChanged() {
  // A nested call during a reload does nothing; otherwise it would clear the lists that the outer
  // call is still filling.
  if (reloading_) return;
  reloading_ = true;
  // Grows both lists to one entry per kind and stamps the kind on each, because the rest of the
  // class uses the numeric value of ObjectType as the index. Existing entries keep their authored
  // names.
  for (int i = 0; i < kObjectTypeCount; ++i) {
    if (int(meshDataList.size()) <= i) meshDataList.emplace_back();
    if (int(meshObjectsList.size()) <= i) meshObjectsList.emplace_back();
    meshDataList[size_t(i)].meshType = ObjectType(i);
    meshObjectsList[size_t(i)].meshType = ObjectType(i);
  }
  meshes.clear();
  meshData.clear();
  // Folder order carries meaning. Look-ups by name take the first match, so a model in an earlier
  // folder hides one of the same name in a later folder, and the very first record is also the
  // fallback for names that are not found.
  for (const std::string& folder : foldersToLoad) {
    std::vector<std::shared_ptr<engine::Prefab>> objects;
    std::vector<MeshDataPtr> records;
    // A folder entry "Props" is read from "FBX/Props/". The helper clears its outputs, so each
    // folder needs its own temporary lists, which are then appended.
    EnsureMeshDataList<MeshDataPtr>(objects, records, "FBX/" + folder + "/",
                                    [](const SceneObject* s) { return MeshAssets::GetMeshData(s); });
    meshes.insert(meshes.end(), objects.begin(), objects.end());
    meshData.insert(meshData.end(), records.begin(), records.end());
  }
  for (size_t i = 0; i < meshDataList.size(); ++i) {
    MeshDataList& list = meshDataList[i];
    list.meshData.clear();
    meshObjectsList[i].meshData.clear();
    // Characters and players get no records: their names are read from meshNames by
    // GetCharacterNames and their templates from characterDataList.
    if (ObjectType(i) == ObjectType::Character || ObjectType(i) == ObjectType::Player) continue;
    // Both lists get one entry per authored name, so the index of a name is also the index of its
    // record and model. They differ on a miss: with records A and B and the names "A" and "X", the
    // records become A, A while the models become A, null.
    for (const std::string& name : list.meshNames) {
      list.meshData.push_back(GetMeshDataFromList(meshData, name));
      meshObjectsList[i].meshData.push_back(GetMeshObject(name));
    }
  }
  EnsureMeshDataList<MeshDataDebrisPtr>(debrisObjects, debrisData, "FBX/Debris",
                                        [](const SceneObject* s) { return MeshAssets::GetDebrisData(s); });
  LoadPhyicsMaterials();
  // Remembers what this reload was built from, for IndexIsCurrent to compare with. It is taken
  // after the lists are filled, so it describes the finished state.
  indexedNames_.clear();
  for (const MeshDataList& list : meshDataList) indexedNames_.push_back(list.meshNames);
  indexedStore_ = engine::AssetStore::CurrentOrNull();
  reloading_ = false;
}

// Compares the store by address and the names by value and order, so renaming, adding or
// reordering one authored name makes the index stale. The folder list is not compared; a change to
// it takes effect with the next OnValueChanged.
bool MeshAssets::IndexIsCurrent() const {
  if (indexedStore_ != engine::AssetStore::CurrentOrNull() || indexedNames_.size() != meshDataList.size()) return false;
  for (size_t i = 0; i < meshDataList.size(); ++i)
    if (meshDataList[i].meshNames != indexedNames_[i]) return false;
  return true;
}

MeshDataPtr MeshAssets::GetMeshData(const std::string& name) {
  MeshAssets* a = Instance();
  return a ? GetMeshDataFromList(a->meshData, name) : nullptr;
}

MeshDataPtr MeshAssets::GetMeshData(ObjectType type, const std::string& name) {
  MeshAssets* a = Instance();
  // A negative enum value turns into a huge unsigned index, so the single upper bound check below
  // rejects it as well.
  const size_t i = size_t(type);
  if (!a || i >= a->meshDataList.size()) return nullptr;
  return GetMeshDataFromList(a->meshDataList[i].meshData, name);
}

// Walks the model and sorts its mesh nodes by name. Nodes without a mesh filter or mesh add
// nothing, so the recorded mesh pointers are non-null, which the collider setup relies on when it
// dereferences them.
MeshDataPtr MeshAssets::GetMeshData(const SceneObject* source) {
  auto record = std::make_shared<MeshData>();
  if (!source) return record;
  record->name = source->name();
  source->VisitSubtree(false, [&](const SceneObject& node) {
    auto* filter = node.GetComponent<engine::MeshFilter>();
    if (!filter || !filter->sharedMesh()) return true;
    const std::string& n = node.name();
    // "Collider" has to be tested before "Mesh": a node called "MeshCollider" contains both words
    // and must count as a collider, not as visible geometry. The match is case-sensitive.
    if (Contains(n, "Collider")) {
      record->colliderMeshes.meshes.push_back(filter->sharedMesh());
      record->colliderMeshes.localPositions.push_back(node.transform().localPosition());
    } else if (Contains(n, "Mesh")) {
      record->meshes.meshes.push_back(filter->sharedMesh());
      record->meshes.localPositions.push_back(node.transform().localPosition());
    }
    // Added for each mesh node that has a parent, whatever its name, and it holds the position of
    // the parent, not of the node. This list is therefore separate from the two localPositions
    // lists above, which hold the nodes' own positions.
    if (Transform* parent = node.transform().parent()) record->localPositions.push_back(parent->localPosition());
    return true;
  });
  return record;
}

std::vector<std::string> MeshAssets::GetMeshNames(ObjectType type) {
  MeshAssets* a = Instance();
  if (!a) return {};
  // Reloading reads the asset store, so it happens only when the names or the store have changed
  // since the last one.
  if (!a->IndexIsCurrent()) a->OnValueChanged();
  std::vector<std::string> names;
  const size_t i = size_t(type);
  // The names come from the records, not from meshNames. An authored name without a model thus
  // shows up as the name of the fallback record, and a null record as an empty string that keeps
  // the positions aligned.
  if (i < a->meshDataList.size())
    for (const MeshDataPtr& r : a->meshDataList[i].meshData) names.push_back(r ? r->name : std::string());
  return names;
}

std::vector<std::string> MeshAssets::GetCharacterNames(ObjectType type) {
  MeshAssets* a = Instance();
  std::vector<std::string> names;
  const size_t i = size_t(type);
  if (!a || i >= a->meshDataList.size()) return names;
  // Reads the authored names directly, since the reload leaves the character and player kinds
  // without records. Empty names are dropped, so a position in the result may differ from the one
  // in meshNames.
  for (const std::string& n : a->meshDataList[i].meshNames)
    if (!n.empty()) names.push_back(n);
  return names;
}

SceneObject* MeshAssets::GetCharacterMeshData(const std::string& name) {
  MeshAssets* a = Instance();
  if (!a) return nullptr;
  for (const Handle<SceneObject>& t : a->characterDataList)
    if (t && t->name() == name) return t.get();
  return nullptr;
}

std::vector<std::string> MeshAssets::GetAllMeshNames() {
  MeshAssets* a = Instance();
  if (!a) return {};
  // Reloads unconditionally, unlike GetMeshNames, so the result also reflects changed folders.
  a->OnValueChanged();
  std::vector<std::string> names;
  for (const MeshDataPtr& r : a->meshData) names.push_back(r ? r->name : std::string());
  for (const Handle<SceneObject>& t : a->characterDataList)
    if (t) names.push_back(t->name());
  return names;
}

// Has no fallback to the first entry, unlike the record look-ups, so callers must expect null. The
// node belongs to the prefab held in meshes, and the next reload drops that list's hold on it.
SceneObject* MeshAssets::GetMeshObject(const std::string& name) const {
  for (const auto& prefab : meshes)
    if (prefab && prefab->root() && prefab->root()->name() == name) return prefab->root();
  return nullptr;
}

std::vector<Handle<SceneObject>> MeshAssets::GetMeshObjects(ObjectType type) {
  MeshAssets* a = Instance();
  const size_t i = size_t(type);
  if (!a || i >= a->meshObjectsList.size()) return {};
  return a->meshObjectsList[i].meshData;
}

MeshDataDebrisPtr MeshAssets::GetDebrisMeshData(const std::string& name) {
  MeshAssets* a = Instance();
  return a ? GetMeshDataFromList(a->debrisData, name) : nullptr;
}

std::vector<std::string> MeshAssets::GetDebrisMeshNames() {
  MeshAssets* a = Instance();
  return a ? a->debrisMeshNames : std::vector<std::string>{};
}

std::vector<std::string> MeshAssets::debrisMeshDataNames() {
  MeshAssets* a = Instance();
  if (!a) return {};
  // The list is passed by reference and GetMeshDataNames reloads before it reads, so the names
  // returned are those of the freshly loaded records.
  return GetMeshDataNames(a->debrisData);
}

MeshDataDebrisPtr MeshAssets::GetDebrisData(const SceneObject* source) {
  auto record = std::make_shared<MeshDataDebris>();
  if (!source) return record;
  record->name = source->name();
  for (Transform* child : source->transform().children()) {
    const SceneObject& c = child->sceneObject();
    if (c.IsDestroyed()) continue;
    const std::string& n = c.name();
    // A trailing digit marks a child that is itself a piece, as in "Part3"; other children are
    // treated as groups. The cast is needed because std::isdigit is undefined for negative char
    // values.
    if (!n.empty() && std::isdigit(static_cast<unsigned char>(n.back()))) {
      record->childs.push_back(GetMeshData(&c));
      continue;
    }
    // A group: its own children are pieces, offset by the group's position.
    for (Transform* piece : child->children()) {
      MeshDataPtr r = GetMeshData(&piece->sceneObject());
      // When the mesh sits directly below the piece, the first entry is the position of the piece
      // within its group. Adding the group's position makes it relative to the model: a piece at
      // (1, 0, 0) in a group at (0, 2, 0) gives (1, 2, 0).
      if (!r->localPositions.empty()) r->localPositions.front() += child->localPosition();
      record->childs.push_back(r);
    }
  }
  return record;
}

void MeshAssets::LoadPhyicsMaterials() {
  physicsMaterials.clear();
  if (engine::AssetStore* store = engine::AssetStore::CurrentOrNull())
    physicsMaterials = store->LoadAll<engine::PhysicsMaterial>("PhysicsMaterial");
}

engine::AssetPtr<engine::PhysicsMaterial> MeshAssets::GetPhysicsMaterial(const std::string& name) {
  MeshAssets* a = Instance();
  if (!a) return nullptr;
  for (const auto& m : a->physicsMaterials) {
    if (!m) continue;
    const std::string& path = m->path();
    // Compares the part after the last slash, so "PhysicsMaterial/Bounce" is found as "Bounce".
    // Without a slash rfind returns npos, npos + 1 wraps to 0, and the whole path is compared.
    if (path.substr(path.rfind('/') + 1) == name) return m;
  }
  return nullptr;
}

bool MeshAssets::ShouldAddArrowsToMesh(const std::string& meshName) {
  MeshAssets* a = Instance();
  // Without a library there is no list of exceptions, so arrows are allowed.
  if (!a) return true;
  for (const std::string& n : a->meshesWithNoArrows)
    if (n == meshName) return false;
  return true;
}

std::vector<MeshPtr> MeshAssets::GetMeshesFromMeshFilters(const std::string& meshName,
                                                         const std::vector<engine::MeshFilter*>& nodes) {
  std::vector<MeshPtr> out;
  // Matches any node name that contains meshName, in the order of the input. A filter without a
  // mesh still adds its null pointer, so callers have to check the entries.
  for (engine::MeshFilter* f : nodes)
    if (f && Contains(f->sceneObject().name(), meshName)) out.push_back(f->sharedMesh());
  return out;
}

// --- Utility ---

SceneObject* MeshAssets::Utility::EnsureTransform(const std::string& name, SceneObject* node, Transform* parent,
                                                  const Vec3& localPos, bool addUnselect) {
  // Passes false so that the subtree is marked once, at the end of this function, and not twice.
  // Parenting comes before the placement because the local values set next are relative to the
  // parent.
  node = EnsureTransformSimple(name, node, parent, false);
  node->transform().SetLocalPosition(localPos);
  node->transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
  node->transform().SetLocalScale(Vec3(1));
  if (addUnselect) EnsureUnselectOnChildren(*node);
  return node;
}

SceneObject* MeshAssets::Utility::EnsureTransformSimple(const std::string& name, SceneObject* node, Transform* parent,
                                                        bool addUnselect) {
  // A new node goes into the scene of its parent when there is one; the free engine::CreateObject
  // is used only for a node without a parent.
  if (!node) node = parent ? parent->sceneObject().scene().CreateObject(name, parent) : engine::CreateObject(name);
  if (node->transform().parent() != parent) node->transform().SetParent(parent, false);
  if (addUnselect) EnsureUnselectOnChildren(*node);
  return node;
}

void MeshAssets::Utility::EnsureUnselectOnChildren(SceneObject& node) {
  node.EnsureComponent<Unselect>();
  for (Transform* child : node.transform().children()) EnsureUnselectOnChildren(child->sceneObject());
}

template <class T>
void MeshAssets::Utility::FillMeshList(const std::string& objName, std::vector<Handle<T>>& list,
                                       const std::vector<MeshPtr>& meshList, Transform& parent,
                                       const std::function<void(T&, const MeshPtr&)>& setupObject,
                                       const std::vector<Vec3>& localPositions) {
  // Dead entries have to go first: the loops below compare sizes, so a handle to a destroyed
  // component or node would count as a usable one and be dereferenced later.
  std::erase_if(list, [](const Handle<T>& h) { return !h || h->IsDestroyed() || h->sceneObject().IsDestroyed(); });
  engine::Scene& scene = parent.sceneObject().scene();
  while (list.size() < meshList.size()) {
    SceneObject* node = scene.CreateObject(objName, &parent);
    list.push_back(node->AddComponent<T>());
  }
  // Surplus nodes are removed from the front. With three nodes and two meshes the first node is
  // destroyed, and the former second and third take meshes 0 and 1. Which nodes survive does not
  // matter, as the loop below places and sets up each one again.
  while (list.size() > meshList.size()) {
    scene.Destroy(&list.front()->sceneObject());
    list.erase(list.begin());
  }
  // Both lists now have the same length, so meshList[i] is valid for each node. A node without a
  // matching position goes to the parent's origin, which lets callers pass a shorter position
  // list.
  for (size_t i = 0; i < list.size(); ++i) {
    Transform& t = list[i]->transform();
    if (t.parent() != &parent) t.SetParent(&parent, false);
    t.SetLocalRotation(engine::Quat(1, 0, 0, 0));
    t.SetLocalScale(Vec3(1));
    t.SetLocalPosition(i < localPositions.size() ? localPositions[i] : Vec3(0));
    setupObject(*list[i], meshList[i]);
  }
}

void MeshAssets::Utility::EnsureMeshes(const std::string& transformName, const std::string& objName,
                                       const MeshPosition& meshList, std::vector<Handle<MeshObject>>& objList,
                                       Handle<SceneObject>& objTransform, Transform& parent,
                                       const std::function<void(MeshObject&, const MeshPtr&)>& setup) {
  // Hands in the remembered holder, so a rebuild reuses it and a first build creates it; the
  // handle is then updated to whichever node resulted.
  SceneObject* holder = EnsureTransform(transformName, objTransform.get(), &parent, Vec3(0), true);
  objTransform = holder;
  holder->transform().SetAsFirstSibling();
  FillMeshList<MeshObject>(objName, objList, meshList.meshes, holder->transform(), setup, meshList.localPositions);
}

void MeshAssets::Utility::EnsureMeshes(const MeshData& md, std::vector<Handle<MeshObject>>& meshObjects,
                                       std::vector<Handle<engine::BoxCollider>>& colliders,
                                       std::vector<Handle<engine::MeshCollider>>& meshColliders,
                                       std::vector<Handle<engine::SphereCollider>>& sphereColliders,
                                       Handle<SceneObject>& meshesTransform, Handle<SceneObject>& collidersTransform,
                                       Transform& transform, const engine::MaterialPtr& material) {
  EnsureMeshes("Meshes", "MeshObject", md.meshes, meshObjects, meshesTransform, transform,
               [&](MeshObject& m, const MeshPtr& mesh) { SetupMeshObject(m, mesh, material); });
  // The shape follows from the name of the mesh, not of its node. Exactly "Collider" gives a box,
  // a name containing "MeshCollider" a convex mesh and one containing "sphereCollider", with a
  // small s, a sphere. A name that fits none of these builds no collider.
  std::vector<MeshPtr> boxes, convex, spheres;
  for (const MeshPtr& mesh : md.colliderMeshes.meshes) {
    if (!mesh) continue;
    if (mesh->name == "Collider") boxes.push_back(mesh);
    else if (Contains(mesh->name, "MeshCollider")) convex.push_back(mesh);
    else if (Contains(mesh->name, "sphereCollider")) spheres.push_back(mesh);
  }
  SceneObject* holder = EnsureTransform("Colliders", collidersTransform.get(), &transform, Vec3(0), true);
  collidersTransform = holder;
  // Runs after the "Meshes" holder was moved to the front, so "Colliders" ends up first and
  // "Meshes" second.
  holder->transform().SetAsFirstSibling();
  // Each shape group takes its positions from the record's collider positions by index within the group.
  const std::vector<Vec3>& at = md.colliderMeshes.localPositions;
  FillMeshList<engine::BoxCollider>("BoxCollider", colliders, boxes, holder->transform(),
                                    [](engine::BoxCollider& c, const MeshPtr& m) { SetupCollider(c, *m, false); }, at);
  FillMeshList<engine::MeshCollider>("MeshCollider", meshColliders, convex, holder->transform(),
                                     [](engine::MeshCollider& c, const MeshPtr& m) { SetupCollider(c, *m, false); }, at);
  FillMeshList<engine::SphereCollider>("SphereCollider", sphereColliders, spheres, holder->transform(),
                                       [](engine::SphereCollider& c, const MeshPtr& m) { SetupCollider(c, *m, false); }, at);
}

void MeshAssets::Utility::EnsureMeshes(const MeshData& md, std::vector<Handle<MeshObject>>& meshObjects,
                                       std::vector<Handle<engine::MeshCollider>>& colliders,
                                       Handle<SceneObject>& meshesTransform, Handle<SceneObject>& collidersTransform,
                                       Transform& transform, const engine::MaterialPtr& material) {
  EnsureMeshes("Meshes", "MeshObject", md.meshes, meshObjects, meshesTransform, transform,
               [&](MeshObject& m, const MeshPtr& mesh) { SetupMeshObject(m, mesh, material); });
  SceneObject* holder = EnsureTransform("Colliders", collidersTransform.get(), &transform, Vec3(0), true);
  collidersTransform = holder;
  holder->transform().SetAsFirstSibling();
  // No sorting by mesh name here: each collider mesh keeps its index and so its own recorded
  // position. The setup dereferences the mesh, so the record must not hold null entries;
  // GetMeshData does not add any.
  FillMeshList<engine::MeshCollider>("MeshCollider", colliders, md.colliderMeshes.meshes, holder->transform(),
                                     [](engine::MeshCollider& c, const MeshPtr& m) { SetupCollider(c, *m, false); },
                                     md.colliderMeshes.localPositions);
}

void MeshAssets::Utility::EnsureMeshesDebris(const MeshDataDebris& mdd, std::vector<Handle<MeshObject>>& meshObjects,
                                             std::vector<Handle<engine::MeshCollider>>& colliders, SceneObject& aParent,
                                             const engine::MaterialPtr& material, const PartHook& onNewPart) {
  auto gone = [](const auto& h) { return !h || h->IsDestroyed() || h->sceneObject().IsDestroyed(); };
  std::erase_if(meshObjects, gone);
  std::erase_if(colliders, gone);
  // Creates just the parts the pivot still lacks, counted by its children. The collider and the
  // mesh object of a part are added to their lists in the same step, because the loop below takes
  // the same index in both to mean the same part. The hook runs once per new part, after both
  // components exist.
  while (aParent.transform().childCount() < int(mdd.childs.size())) {
    SceneObject* part = aParent.scene().CreateObject("DebrisPart", &aParent.transform());
    colliders.push_back(part->AddComponent<engine::MeshCollider>());
    meshObjects.push_back(part->AddComponent<MeshObject>());
    if (onNewPart) onNewPart(*part);
  }
  for (size_t i = 0; i < mdd.childs.size() && i < meshObjects.size() && i < colliders.size(); ++i) {
    const MeshData& piece = *mdd.childs[i];
    MeshObject& mo = *meshObjects[i];
    if (mo.transform().parent() != &aParent.transform()) mo.transform().SetParent(&aParent.transform(), false);
    // A part has one mesh object and one collider, so each mesh replaces the one before it, and of
    // several the last non-null one stays.
    for (size_t k = 0; k < piece.meshes.meshes.size(); ++k) {
      const MeshPtr& mesh = piece.meshes.meshes[k];
      if (!mesh) continue;
      SetupMeshObject(mo, mesh, material);
      SetupCollider(*colliders[i], *mesh, false);
      // The collider is fitted but left off. Activating the pivot is therefore not enough to make
      // a piece collide; its collider has to be enabled as well.
      colliders[i]->SetEnabled(false);
      mo.transform().SetLocalPosition(k < piece.localPositions.size() ? piece.localPositions[k] : Vec3(0));
    }
  }
  // Runs on every build, so rebuilding debris that was already shown hides it again and moves the
  // pivot back to its parent's origin.
  aParent.SetActive(false);
  aParent.transform().SetLocalPosition(Vec3(0));
  aParent.transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
  aParent.transform().SetLocalScale(Vec3(1));
}

void MeshAssets::Utility::SetupCollider(engine::BoxCollider& collider, const engine::Mesh& mesh, bool altLayer) {
  // Bounds are in mesh space, and FillMeshList gives the node identity rotation and unit scale, so
  // the box lines up with the mesh without conversion.
  collider.SetCenter(mesh.bounds().center);
  collider.SetSize(mesh.bounds().size());
  collider.sceneObject().SetLayer(ColliderLayer(altLayer));
}

void MeshAssets::Utility::SetupCollider(engine::SphereCollider& collider, const engine::Mesh& mesh, bool altLayer) {
  collider.SetCenter(mesh.bounds().center);
  // Extents are half sizes, so a sphere mesh 2 units wide has extents.x 1 and gets radius 1. Only
  // x is read, which presumes a mesh equally wide along each axis.
  collider.SetRadius(mesh.bounds().extents.x);
  collider.sceneObject().SetLayer(ColliderLayer(altLayer));
}

void MeshAssets::Utility::SetupCollider(engine::MeshCollider& collider, const engine::Mesh& mesh, bool altLayer) {
  collider.SetMesh(VerticesOf(mesh), IndicesOf(mesh));
  collider.SetConvex(true);
  collider.sceneObject().SetLayer(ColliderLayer(altLayer));
}

// Unlike SetupCollider this leaves the layer of the node alone, so the caller decides it. The
// position is reset because the mesh vertices already hold the shape's offset from the node.
void MeshAssets::Utility::SetupTrigger3D(engine::MeshCollider& trigger, const engine::Mesh& mesh) {
  trigger.SetMesh(VerticesOf(mesh), IndicesOf(mesh));
  trigger.SetConvex(true);
  trigger.SetTrigger(true);
  trigger.transform().SetLocalPosition(Vec3(0));
}

void MeshAssets::Utility::SetupMeshObject(MeshObject& meshObject, const MeshPtr& mesh, const engine::MaterialPtr& material) {
  meshObject.SetMesh(mesh);
  meshObject.SetMaterial(material);
}

void RegisterMeshAssets() { engine::RegisterDataAssetType<MeshAssets>(); }

}  // namespace trickshot
