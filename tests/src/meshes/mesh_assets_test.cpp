// The mesh library on small fixture models: naming rules, collider shapes and placement, debris
// pieces and groups, look-up fallbacks, list upkeep and the build of prop nodes.
#include "engine/core/engine.h"
#include "engine/data/asset_store.h"
#include "src/meshes/content_loaders.h"
#include "src/meshes/mesh_assets.h"
#include "tools/models/gltf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace trickshot;
using engine::Vec3;
using models::KitMesh;
using models::ModelNode;

namespace {

KitMesh Cube(const Vec3& lo, const Vec3& hi) {
  KitMesh m;
  m.Box(lo, hi, engine::Color::White());
  return m;
}

// A bare node at the origin, with no mesh and no children; tests hang the mesh nodes below it.
ModelNode Root(const std::string& name) { return ModelNode{name, Vec3(0), engine::Quat(1, 0, 0, 0), nullptr, {}}; }

// A test writes its models and MeshAssets.json into dir_, then calls Library, which opens a store
// on that folder alone and loads the library. The library is shared by the whole process, so it is
// released both before and after each test.
class MeshAssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterContentLoaders();
    dir_ = std::filesystem::temp_directory_path() / ("mesh_assets_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    // A library left by an earlier test would otherwise be handed out again instead of one read
    // from this test's folder.
    MeshAssets::Release();
  }
  void TearDown() override {
    // The library goes before the store it was loaded from, and the files are deleted last.
    MeshAssets::Release();
    store_.reset();
    std::filesystem::remove_all(dir_);
  }
  void Write(const std::string& path, const ModelNode& root) {
    std::string error;
    // `path` is given without its extension. A failed ASSERT ends only this helper; the test goes
    // on and is marked as failed.
    ASSERT_TRUE(models::WriteGltf(dir_ / (path + ".gltf"), root, error)) << error;
  }
  void WriteLibrary(const std::string& json) {
    // Some tests write the library before any model, when the folder does not exist yet.
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "MeshAssets.json") << json;
  }
  MeshAssets* Library() {
    // The store has to exist before Instance is called. Only dir_ is a root, so no shipped model
    // can slip into a look-up.
    store_ = std::make_unique<engine::AssetStore>();
    store_->AddRoot(dir_);
    return MeshAssets::Instance();
  }

  engine::Engine engine_;
  std::filesystem::path dir_;
  std::unique_ptr<engine::AssetStore> store_;
};

// A prop with two visible meshes, one of each collider shape and a node the rules ignore.
ModelNode Crate() {
  // The node's name decides whether a mesh is visible or a collider, and the mesh's name decides
  // the collider's shape: "Collider" gives a box, "MeshCollider" a convex mesh and
  // "sphereCollider" a sphere.
  ModelNode r = Root("Crate");
  r.AddMesh("Mesh", "CrateBody", Cube({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}));
  r.AddMesh("MeshColor", "CrateColor", Cube({-0.5f, 0.9f, -0.5f}, {0.5f, 1, 0.5f}), {0, 0.1f, 0});
  r.AddMesh("Collider", "Collider", Cube({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}));
  r.AddMesh("Collider2", "MeshCollider", Cube({-0.4f, 0, -0.4f}, {0.4f, 1, 0.4f}));
  KitMesh ball;
  ball.Sphere({0, 2, 0}, 0.25f, 8, 4, engine::Color::White());
  r.AddMesh("Collider3", "sphereCollider", ball);
  // Its node name begins with neither Mesh nor Collider, so it joins neither list, though it still
  // counts among the root positions.
  r.AddMesh("Decoration", "Trim", Cube({0, 0, 0}, {0.1f, 0.1f, 0.1f}));
  return r;
}

// "Wall" and "Missing" have no model in the first tests, which puts the fallbacks to work. The
// order Wall, Crate matters too: it differs from the order by path.
const char* kLibrary = R"({"type": "MeshAssets", "foldersToLoad": ["Props"],
  "meshDataList": [{"meshType": "StaticObject", "meshNames": ["Wall", "Crate"]},
                   {"meshType": "MoveableObject", "meshNames": ["Missing"]}],
  "meshesWithNoArrows": ["Crate"]})";

TEST_F(MeshAssetsTest, RecordsFollowTheNamingRules) {
  Write("FBX/Props/Crate", Crate());
  WriteLibrary(kLibrary);
  MeshAssets* library = Library();
  ASSERT_NE(library, nullptr);
  MeshDataPtr crate = MeshAssets::GetMeshData("Crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->name, "Crate");
  ASSERT_EQ(crate->meshes.meshes.size(), 2u);
  EXPECT_EQ(crate->meshes.meshes[0]->name, "CrateBody");
  EXPECT_EQ(crate->meshes.meshes[1]->name, "CrateColor");
  EXPECT_FLOAT_EQ(crate->meshes.localPositions[1].y, 0.1f);
  ASSERT_EQ(crate->colliderMeshes.meshes.size(), 3u);
  // Every mesh node has the root as parent: one root position per mesh node, the ignored one too.
  EXPECT_EQ(crate->localPositions.size(), 6u);
  // Only Crate has a model, so the slot of Wall falls back to the first record and the name
  // appears twice.
  EXPECT_EQ(MeshAssets::GetMeshNames(ObjectType::StaticObject), (std::vector<std::string>{"Crate", "Crate"}));
  EXPECT_FALSE(MeshAssets::ShouldAddArrowsToMesh("Crate"));
  // Arrows are the default: only names listed in meshesWithNoArrows go without, and a name needs
  // no model to be asked about.
  EXPECT_TRUE(MeshAssets::ShouldAddArrowsToMesh("Wall"));
}

TEST_F(MeshAssetsTest, TheBuildMakesOneNodePerMeshAndColliderShape) {
  Write("FBX/Props/Crate", Crate());
  WriteLibrary(kLibrary);
  ASSERT_NE(Library(), nullptr);
  MeshDataPtr crate = MeshAssets::GetMeshData(ObjectType::StaticObject, "Crate");
  ASSERT_NE(crate, nullptr);
  engine::SceneObject* prop = engine::CreateObject("Prop");
  std::vector<engine::Handle<MeshObject>> meshObjects;
  std::vector<engine::Handle<engine::BoxCollider>> boxes;
  std::vector<engine::Handle<engine::MeshCollider>> convex;
  std::vector<engine::Handle<engine::SphereCollider>> spheres;
  engine::Handle<engine::SceneObject> meshesNode, collidersNode;
  auto material = engine::Material::Create("Lit");
  // Fills the four lists and the two node handles, which all start out empty. Passing the same
  // ones again is what makes the second build below reuse its nodes.
  MeshAssets::Utility::EnsureMeshes(*crate, meshObjects, boxes, convex, spheres, meshesNode, collidersNode,
                                    prop->transform(), material);
  ASSERT_EQ(meshObjects.size(), 2u);
  ASSERT_EQ(boxes.size(), 1u);
  ASSERT_EQ(convex.size(), 1u);
  ASSERT_EQ(spheres.size(), 1u);
  EXPECT_EQ(prop->transform().GetChild(0)->sceneObject().name(), "Colliders");
  EXPECT_EQ(prop->transform().GetChild(1)->sceneObject().name(), "Meshes");
  EXPECT_EQ(meshObjects[0]->GetMesh()->name, "CrateBody");
  EXPECT_EQ(meshObjects[0]->GetMaterial(), material);
  // The collider is measured from the mesh: x runs from -0.5 to 0.5, so the size is 1, and y from
  // 0 to 1, so the centre is at 0.5.
  EXPECT_NEAR(boxes[0]->size().x, 1.0f, 1e-5f);
  EXPECT_NEAR(boxes[0]->center().y, 0.5f, 1e-5f);
  EXPECT_TRUE(convex[0]->convex());
  EXPECT_NEAR(spheres[0]->radius(), 0.25f, 1e-4f);
  EXPECT_NEAR(spheres[0]->center().y, 2.0f, 1e-4f);
  // A second build reuses the nodes.
  MeshAssets::Utility::EnsureMeshes(*crate, meshObjects, boxes, convex, spheres, meshesNode, collidersNode,
                                    prop->transform(), material);
  // Had the second build added nodes, there would be 4 and 6 here instead of 2 and 3.
  EXPECT_EQ(meshesNode->transform().childCount(), 2);
  EXPECT_EQ(collidersNode->transform().childCount(), 3);
}

TEST_F(MeshAssetsTest, MixedColliderShapesShareTheFirstColliderPosition) {
  ModelNode r = Root("Mixed");
  r.AddMesh("Mesh", "MixedBody", Cube(Vec3(0), Vec3(1)));
  // The first collider in the model; its offset (1, 0, 0) is the one that both colliders end up
  // with.
  r.AddMesh("ColliderA", "MeshCollider", Cube(Vec3(0), Vec3(1)), {1, 0, 0});
  r.AddMesh("ColliderB", "Collider", Cube(Vec3(0), Vec3(1)), {0, 0, 2});
  Write("FBX/Props/Mixed", r);
  WriteLibrary(R"({"type": "MeshAssets", "foldersToLoad": ["Props"]})");
  ASSERT_NE(Library(), nullptr);
  MeshDataPtr mixed = MeshAssets::GetMeshData("Mixed");
  engine::SceneObject* prop = engine::CreateObject("Prop");
  std::vector<engine::Handle<MeshObject>> meshObjects;
  std::vector<engine::Handle<engine::BoxCollider>> boxes;
  std::vector<engine::Handle<engine::MeshCollider>> convex;
  std::vector<engine::Handle<engine::SphereCollider>> spheres;
  engine::Handle<engine::SceneObject> meshesNode, collidersNode;
  MeshAssets::Utility::EnsureMeshes(*mixed, meshObjects, boxes, convex, spheres, meshesNode, collidersNode,
                                    prop->transform(), engine::Material::Create("Lit"));
  ASSERT_EQ(boxes.size(), 1u);
  ASSERT_EQ(convex.size(), 1u);
  // The box comes from ColliderB, whose own offset is (0, 0, 2). That offset is not used, so a
  // model that mixes shapes should keep its colliders at one common offset.
  EXPECT_EQ(boxes[0]->transform().localPosition(), Vec3(1, 0, 0));
  EXPECT_EQ(convex[0]->transform().localPosition(), Vec3(1, 0, 0));
}

TEST_F(MeshAssetsTest, DebrisPiecesAndGroups) {
  ModelNode d = Root("WallDebris");
  // A piece is a child node with its own "Mesh" node below it; the offset sits on the child, not
  // on the mesh.
  auto piece = [](ModelNode& parent, const std::string& name, const Vec3& at) {
    parent.AddChild(name, at).AddMesh("Mesh", name + "Mesh", Cube(Vec3(-0.1f), Vec3(0.1f)));
  };
  piece(d, "Piece1", {1, 0, 0});
  piece(d, "Piece2", {2, 0, 0});
  ModelNode& group = d.AddChild("Row", {0, 5, 0});
  piece(group, "Brick1", {0, 1, 0});
  piece(group, "Brick2", {0, 2, 0});
  // Debris is found in its own folder: the library written next names no foldersToLoad at all.
  Write("FBX/Debris/WallDebris", d);
  WriteLibrary(R"({"type": "MeshAssets"})");
  MeshAssets* library = Library();
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(MeshAssets::GetDebrisMeshNames(), std::vector<std::string>{"WallDebris"});
  MeshDataDebrisPtr debris = MeshAssets::GetDebrisMeshData("WallDebris");
  // Two single pieces and the two bricks of Row. The group itself is not a piece; its bricks are
  // added to the same flat list.
  ASSERT_EQ(debris->childs.size(), 4u);
  EXPECT_EQ(debris->childs[0]->localPositions.front(), Vec3(1, 0, 0));
  // A brick's position includes that of its group: 5 + 1 gives 6, and 5 + 2 gives 7 for the next
  // one.
  EXPECT_EQ(debris->childs[2]->localPositions.front(), Vec3(0, 6, 0));
  EXPECT_EQ(debris->childs[3]->localPositions.front(), Vec3(0, 7, 0));

  engine::SceneObject* pivot = engine::CreateObject("DebrisObjectPivot");
  std::vector<engine::Handle<MeshObject>> parts;
  std::vector<engine::Handle<engine::MeshCollider>> colliders;
  int made = 0;
  // The callback runs once for each part made, so `made` must reach 4.
  MeshAssets::Utility::EnsureMeshesDebris(*debris, parts, colliders, *pivot, engine::Material::Create("Lit"),
                                          [&](engine::SceneObject&) { ++made; });
  EXPECT_EQ(made, 4);
  ASSERT_EQ(parts.size(), 4u);
  // A new debris object is left switched off, with its pivot inactive and its colliders disabled.
  EXPECT_FALSE(pivot->activeSelf());
  EXPECT_FALSE(colliders[3]->enabled());
  EXPECT_EQ(parts[3]->transform().localPosition(), Vec3(0, 7, 0));
}

TEST_F(MeshAssetsTest, MissingNamesFallBackToTheFirstRecordOrNone) {
  WriteLibrary(kLibrary);  // no models at all: foldersToLoad names an empty folder
  ASSERT_NE(Library(), nullptr);
  const auto& statics = MeshAssets::Instance()->meshDataList[size_t(ObjectType::StaticObject)].meshData;
  // Each listed name keeps its slot even when no model is found, so indices still match the
  // authored list.
  ASSERT_EQ(statics.size(), 2u);
  EXPECT_EQ(statics[0], nullptr);
  EXPECT_EQ(statics[1], nullptr);
  EXPECT_EQ(MeshAssets::GetMeshData("Crate"), nullptr);
  EXPECT_EQ(MeshAssets::GetCharacterMeshData("Enemy"), nullptr);
  // The file lists two types only, yet there is one entry per object type, which is what makes the
  // direct indexing by type above valid.
  EXPECT_EQ(MeshAssets::Instance()->meshDataList.size(), size_t(kObjectTypeCount));

  Write("FBX/Props/Crate", Crate());
  ModelNode wall = Root("Wall");
  wall.AddMesh("Mesh", "WallBody", Cube(Vec3(0), Vec3(1)));
  Write("FBX/Props/Wall", wall);
  // The models were written after the library had loaded, so they become visible only through this
  // reload.
  MeshAssets::Refresh();
  EXPECT_EQ(MeshAssets::GetMeshData("NoSuchProp")->name, "Crate");  // sorted by path: Crate first
  EXPECT_EQ(MeshAssets::GetMeshData(ObjectType::StaticObject, "NoSuchProp")->name, "Wall");  // authored order
  // The list of this type holds no usable record, so the look-up goes on to the first record of
  // the whole library.
  EXPECT_EQ(MeshAssets::GetMeshData(ObjectType::MoveableObject, "Missing")->name, "Crate");
  EXPECT_EQ(MeshAssets::GetMeshObjects(ObjectType::MoveableObject).front(), nullptr);
}

TEST_F(MeshAssetsTest, InitRunsOnceAndKeepsTheDebrisNames) {
  WriteLibrary(R"({"type": "MeshAssets", "foldersToLoad": ["Props"]})");
  Write("FBX/Props/Crate", Crate());
  MeshAssets* library = Library();
  ASSERT_NE(library, nullptr);
  EXPECT_TRUE(library->isInit);
  EXPECT_EQ(library->meshData.size(), 1u);
  // With no folders left, a reload would find nothing. That the one record survives Init shows
  // that it returned early, and the empty list after Refresh shows a real reload.
  library->foldersToLoad.clear();
  library->Init();  // already initialised: no reload
  EXPECT_EQ(library->meshData.size(), 1u);
  MeshAssets::Refresh();
  EXPECT_TRUE(library->meshData.empty());
}

TEST_F(MeshAssetsTest, FillMeshListDropsDestroyedEntriesAndMatchesTheMeshCount) {
  engine::SceneObject* parent = engine::CreateObject("Holder");
  std::vector<engine::Handle<MeshObject>> list;
  auto mesh = std::make_shared<engine::Mesh>();
  std::vector<engine::MeshPtr> three{mesh, mesh, mesh};
  int setups = 0;
  // Counts its calls, so the test can tell whether entries that are kept are set up again.
  auto setup = [&](MeshObject& m, const engine::MeshPtr& given) {
    m.SetMesh(given);
    ++setups;
  };
  MeshAssets::Utility::FillMeshList<MeshObject>("MeshObject", list, three, parent->transform(), setup,
                                                {Vec3(1, 0, 0), Vec3(2, 0, 0), Vec3(3, 0, 0)});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2]->transform().localPosition(), Vec3(3, 0, 0));
  // Destroys the middle object at once and leaves a dead handle in the list, which the next fill
  // has to drop.
  engine::Engine::Current().scene().DestroyImmediate(&list[1]->sceneObject());
  MeshAssets::Utility::FillMeshList<MeshObject>("MeshObject", list, {mesh, mesh}, parent->transform(), setup, {});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0] && list[1]);
  // Three calls in the first fill and two in the second: entries that are kept run through setup
  // again, so setup must be fit to run repeatedly.
  EXPECT_EQ(setups, 5);
  MeshAssets::Utility::FillMeshList<MeshObject>("MeshObject", list, {mesh}, parent->transform(), setup, {});
  // The surplus object is destroyed with a delay. The list shrinks at once, but the child count is
  // right only after this flush.
  engine::Engine::Current().scene().FlushDestroyed();
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(parent->transform().childCount(), 1);
}

}  // namespace
