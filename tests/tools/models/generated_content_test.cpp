// The generated content in the build tree: every model, template, clip, state and effect the
// game names resolves, follows the naming rules, and the generator's output is deterministic.
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/data/asset_store.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "src/foundation/object_pool.h"
#include "src/meshes/content_loaders.h"
#include "src/meshes/mesh_assets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

using namespace trickshot;
using engine::Vec3;

namespace {

// Without the variable the path is empty, so what is appended to it resolves against the working
// directory.
std::filesystem::path BuildDir() {
  const char* dir = std::getenv("TRICKSHOT_BUILD_DIR");
  return dir ? dir : "";
}

// Each test gets a fresh engine and asset store over the built assets. Members are destroyed in
// reverse order: the kept templates go first, then the store, then the engine, so scene objects
// held by a template don't outlive the engine.
class GeneratedContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterContentLoaders();
    engine_.AddSystem<engine::RenderSystem>(std::make_unique<engine::NullRenderBackend>());
    store_.AddRoot(BuildDir() / "assets");
    // The library is reached through static functions, so one loaded by an earlier test could
    // still be around. Releasing it here and in TearDown keeps each test on what its own engine
    // and store loaded.
    MeshAssets::Release();
  }
  void TearDown() override {
    MeshAssets::Release();
    // Every issue the store collected becomes a failure of the test, even when the load gave
    // something usable and the test's own checks passed.
    for (const auto& issue : store_.report().issues()) ADD_FAILURE() << issue.file << ": " << issue.path << ": " << issue.reason;
  }
  // The pointer belongs to the prefab, so the prefab is kept until the fixture goes; otherwise the
  // caller could be left with a dangling root. Gives null when the load fails, which callers check
  // before use.
  engine::SceneObject* Template(const std::string& path) {
    auto prefab = store_.Load<engine::Prefab>(path);
    kept_.push_back(prefab);
    return prefab ? prefab->root() : nullptr;
  }
  engine::Engine engine_;
  engine::AssetStore store_;
  std::vector<std::shared_ptr<engine::Prefab>> kept_;
};

bool Has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

TEST_F(GeneratedContentTest, EveryNamedPropResolvesToItsOwnModel) {
  MeshAssets* library = MeshAssets::Instance();
  ASSERT_NE(library, nullptr);
  std::set<std::string> names;
  for (const auto& record : library->meshData) {
    ASSERT_NE(record, nullptr);
    // Models are looked up by name, so a second one with the same name would make the lookup
    // ambiguous.
    EXPECT_TRUE(names.insert(record->name).second) << "two models named " << record->name;
    EXPECT_FALSE(Has(record->name, "Mesh") || Has(record->name, "Collider")) << record->name;
    EXPECT_FALSE(record->meshes.meshes.empty()) << record->name;
  }
  for (const MeshDataList& list : library->meshDataList) {
    // These two kinds are left out of the checks on names and colliders; the end of the test looks
    // characters up by name instead.
    if (list.meshType == ObjectType::Character || list.meshType == ObjectType::Player) continue;
    // Names and records are parallel lists: entry i of one belongs to entry i of the other. The
    // sizes must agree before the loop indexes both.
    ASSERT_EQ(list.meshData.size(), list.meshNames.size());
    for (size_t i = 0; i < list.meshNames.size(); ++i) {
      ASSERT_NE(list.meshData[i], nullptr) << list.meshNames[i];
      EXPECT_EQ(list.meshData[i]->name, list.meshNames[i]);  // found, not the fallback
      EXPECT_FALSE(list.meshData[i]->colliderMeshes.meshes.empty()) << list.meshNames[i];
      // Colliders must sit at the model's origin with no offset of their own. ColliderTopAt relies
      // on this: it reads the collider vertices as they are and adds no position.
      for (const Vec3& p : list.meshData[i]->colliderMeshes.localPositions) EXPECT_EQ(p, Vec3(0)) << list.meshNames[i];
    }
  }
  for (ObjectType kind : {ObjectType::MoveableObject, ObjectType::Attractor}) {
    // The lists are stored in the order of the enum, so a kind's value is the index of its list.
    const auto& list = library->meshDataList[size_t(kind)];
    for (const auto& record : list.meshData) {
      // Stops the test here when there are fewer than two meshes, since the next lines read
      // entries 0 and 1. The order matters: the body is first and the part named for its colour
      // second.
      ASSERT_GE(record->meshes.meshes.size(), 2u) << record->name;
      EXPECT_FALSE(Has(record->meshes.meshes[0]->name, "Color")) << record->name << ": the body comes first";
      EXPECT_TRUE(Has(record->meshes.meshes[1]->name, "Color")) << record->name;
    }
  }
  for (const std::string& name : MeshAssets::GetCharacterNames(ObjectType::Attractor)) {
    EXPECT_NE(library->GetMeshObject(name + "Broken"), nullptr) << name;
    // A lookup by name can answer with a fallback model, so a result that isn't null proves
    // little; the name shows that the broken model itself was found.
    EXPECT_EQ(MeshAssets::GetMeshData(name + "Broken")->name, name + "Broken");
  }
  for (const auto& mesh : {library->arrowMesh, library->arrowMesh2Way, library->arrowMeshRotation}) {
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->triangleCount(), 0);
    EXPECT_NEAR(mesh->bounds().size().x, 1.0f, 0.3f);  // about a unit long, lying flat
    EXPECT_LT(mesh->bounds().size().y, 0.1f);
  }
  EXPECT_FALSE(MeshAssets::ShouldAddArrowsToMesh("SecretWall4"));
  for (const char* name : {"Enemy", "EnemyBoss", "Hostage", "Player"}) EXPECT_NE(MeshAssets::GetCharacterMeshData(name), nullptr) << name;
}

// The highest point of a model's colliders straight above (x, z), or nothing when no collider
// lies under it: where a character or the player stands on the piece, and what a level shot at
// some height meets.
std::optional<float> ColliderTopAt(const MeshData& record, float x, float z) {
  // Stays empty until a triangle covers the point, which keeps "no collider here" apart from a top
  // at height 0.
  std::optional<float> top;
  for (const engine::MeshPtr& mesh : record.colliderMeshes.meshes) {
    const auto& v = mesh->vertices();
    const auto& t = mesh->triangles();
    // Written as i + 2 < size so that an empty list ends the loop at once; size - 2 would wrap
    // around for an unsigned size.
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
      const Vec3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
      // Twice the signed area of the triangle seen from above, on the x-z plane. An upright face
      // has none, and dividing by it below would give meaningless weights.
      const float det = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
      if (std::abs(det) < 1e-9f) continue;  // an upright face
      // wa, wb and wc say how much each corner counts at (x, z) and add up to 1. All three are at
      // least 0 exactly when the point lies inside the triangle seen from above.
      const float wa = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / det;
      const float wb = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / det;
      const float wc = 1 - wa - wb;
      // The small tolerance keeps a point on the edge shared by two triangles from being missed by
      // both through rounding, for example at the centre of a floor cut along its diagonal.
      if (wa < -1e-4f || wb < -1e-4f || wc < -1e-4f) continue;
      // The same weights blend the corner heights, which gives the exact height of the plane at
      // the point, on slopes too.
      const float y = wa * a.y + wb * b.y + wc * c.y;
      // Undersides and lower steps are hit as well, so the highest hit is kept over all triangles
      // of all colliders.
      if (!top || y > *top) top = y;
    }
  }
  return top;
}

TEST_F(GeneratedContentTest, ArenaPiecesStandAtTheHeightsLevelsBuildOn) {
  // Characters stand on stages and stairs, the player on a balcony fires 1 above it, over walls 2
  // high but not over tall ones; waist-high cover stops a shot from the floor only.
  struct Case {
    const char* name;
    float x, z;
    // Empty where the point is expected to miss the piece.
    std::optional<float> top;
  };
  // Points just inside and just outside an edge pin down the size: a stage 4 wide reaches x = 2,
  // so 1.9 hits and 2.1 misses. Steps and ramps begin at z = 0 and rise with z. The ramp gains
  // 0.25 per unit, so z = 1 gives 0.25 and z = 1.9 gives 0.475.
  const Case cases[] = {
      {"FloorStage4x6", 0, 0, 0.5f},        {"FloorStage4x6", 1.9f, 2.9f, 0.5f}, {"FloorStage4x6", 2.1f, 0, std::nullopt},
      {"FloorBalcony4x4", -1.9f, 1.9f, 1.2f}, {"FloorStepsLow2", 0, 0.3f, 0.25f}, {"FloorStepsLow2", 0.9f, 0.9f, 0.5f},
      {"FloorStepsLow2", 0, -0.1f, std::nullopt}, {"FloorStepsHigh2", 0, 0.25f, 0.3f}, {"FloorStepsHigh2", 0, 1.75f, 1.2f},
      {"FloorRamp2", 0, 1.0f, 0.25f},       {"FloorRamp2", -0.9f, 1.9f, 0.475f}, {"FloorRamp2", 0, 2.1f, std::nullopt},
      {"CoverLow2", 0.9f, 0.2f, 1.3f},      {"Wall6", 2.9f, 0, 2.0f},            {"BlockWide4", -1.9f, 1.9f, 2.0f},
  };
  ASSERT_NE(MeshAssets::Instance(), nullptr);
  for (const Case& c : cases) {
    const MeshDataPtr record = MeshAssets::GetMeshData(c.name);
    ASSERT_NE(record, nullptr) << c.name;
    // Without this check a fallback model could be measured in place of the named one, and the
    // heights would mislead.
    ASSERT_EQ(record->name, c.name);
    const std::optional<float> top = ColliderTopAt(*record, c.x, c.z);
    // Must stop the test on a mismatch: the comparison below reads c.top whenever a top was found,
    // which is valid only if one was expected.
    ASSERT_EQ(top.has_value(), c.top.has_value()) << c.name << " at (" << c.x << ", " << c.z << ")";
    if (top) {
      EXPECT_NEAR(*top, *c.top, 1e-3f) << c.name << " at (" << c.x << ", " << c.z << ")";
    }
  }
}

TEST_F(GeneratedContentTest, DebrisPiecesTileTheirIntactProp) {
  ASSERT_NE(MeshAssets::Instance(), nullptr);
  for (const std::string& name : MeshAssets::GetCharacterNames(ObjectType::Destructible)) {
    MeshDataDebrisPtr debris = MeshAssets::GetDebrisMeshData(name + "Debris");
    ASSERT_EQ(debris->name, name + "Debris");
    EXPECT_GE(debris->childs.size(), 5u) << name;
    // Grows into the box around all pieces, each moved to its place in the prop. The first piece
    // sets the box, as growing a default one could pull in space that no piece fills.
    engine::Bounds pieces;
    bool first = true;
    for (const MeshDataPtr& piece : debris->childs) {
      ASSERT_EQ(piece->meshes.meshes.size(), 1u) << name;
      ASSERT_FALSE(piece->localPositions.empty());
      const engine::Bounds b = piece->meshes.meshes[0]->bounds();
      const Vec3 at = piece->localPositions.front();
      if (first) pieces = engine::Bounds::FromMinMax(b.min() + at, b.max() + at);
      else pieces.Encapsulate(engine::Bounds::FromMinMax(b.min() + at, b.max() + at));
      first = false;
    }
    const engine::Bounds intact = MeshAssets::GetMeshData(ObjectType::Destructible, name)->meshes.meshes[0]->bounds();
    // All six outer faces must match within a thousandth, so the pieces together take up the same
    // box as the intact prop, in the same place.
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(pieces.min()[k], intact.min()[k], 1e-3f) << name;
      EXPECT_NEAR(pieces.max()[k], intact.max()[k], 1e-3f) << name;
    }
  }
}

TEST_F(GeneratedContentTest, CharactersAreRaggedRigsWithTheStatesTheGameSets) {
  for (const char* name : {"Enemy", "EnemyBoss", "Hostage"}) {
    engine::SceneObject* root = Template(std::string("Characters/") + name);
    ASSERT_NE(root, nullptr) << name;
    EXPECT_EQ(root->name(), name);
    // The animator sits on this child, not on the root, so the curve paths checked further down
    // are resolved from here.
    engine::Transform* body = root->transform().Find("Body");
    ASSERT_NE(body, nullptr);
    auto* animator = body->sceneObject().GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_TRUE(animator->applyRootMotion);
    ASSERT_NE(animator->controller, nullptr);
    const engine::AnimatorController& c = *animator->controller;
    EXPECT_TRUE(c.Validate());
    // States and parameters are found by name, with a negative index for a missing one. A renamed
    // one would otherwise show up only when something asks for it.
    for (const char* p : {"IsMoving", "IsBoss", "WalkBlend", "Dance", "Wave", "IdleVariant", "CycleOffset"})
      EXPECT_GE(c.FindParameter(p), 0) << name << " " << p;
    for (const char* s : {"Idle", "Walk", "Dance", "Wave", "BossIdle", "BossWalk"}) EXPECT_GE(c.FindState(s), 0) << s;
    // Every animated path exists under the animator, and walks stay in place.
    for (const auto& state : c.states) {
      // A state may carry a clip of its own, a set of blended motions, or both. All are gathered
      // into one list, where unset ones are null and skipped.
      std::vector<engine::AssetPtr<engine::AnimationClip>> clips{state.clip};
      for (const auto& m : state.motions) clips.push_back(m.clip);
      for (const auto& clip : clips) {
        if (!clip) continue;
        EXPECT_GT(clip->Length(), 0) << clip->name;
        for (const auto& curve : clip->curves) {
          // An empty path means the animator's own node. A curve on it would carry the whole body
          // along, so walking on the spot needs every curve to name a node below it.
          EXPECT_FALSE(curve.path.empty()) << clip->name << " moves the root";
          EXPECT_NE(body->Find(curve.path), nullptr) << clip->name << ": " << curve.path;
        }
      }
    }
    auto bodies = root->GetComponentsInChildren<engine::Rigidbody>(true);
    // Eleven body parts linked as a tree need ten joints: every part but the one at its root is
    // joined to another.
    EXPECT_EQ(bodies.size(), 11u);
    EXPECT_EQ(root->GetComponentsInChildren<engine::CharacterJoint>(true).size(), 10u);
    float mass = 0;
    for (auto* rb : bodies) {
      mass += rb->mass();
      // The bodies start kinematic, so physics doesn't pull the figure apart while the animation
      // poses it.
      EXPECT_TRUE(rb->isKinematic());
    }
    EXPECT_GT(mass, 10);
    EXPECT_LT(mass, std::string(name) == "EnemyBoss" ? 20.0f : 15.0f);
    engine::Bounds all;
    bool first = true;
    for (auto* r : root->GetComponentsInChildren<engine::MeshRenderer>(true)) {
      // The sign isn't part of the figure and would distort the height measured here.
      if (r->sceneObject().name() == "RescueSign") continue;
      const engine::Bounds b = r->worldBounds();
      if (first) all = b;
      else all.Encapsulate(b);
      first = false;
    }
    // The figure stands with its lowest point on y = 0 and is about 1.8 tall; anything from 1.68
    // to 1.92 passes.
    EXPECT_NEAR(all.min().y, 0.0f, 0.02f) << name;
    EXPECT_NEAR(all.max().y, 1.8f, 0.12f) << name;
    // Compares two yes-or-no answers, so it fails both when the hostage lacks the sign and when
    // another character has one.
    EXPECT_EQ(root->transform().Find("RescueSign") != nullptr, std::string(name) == "Hostage");
  }
}

TEST_F(GeneratedContentTest, ThePlayerHasItsWeaponsSpawnPointsAndStates) {
  engine::SceneObject* player = Template("Characters/Player");
  ASSERT_NE(player, nullptr);
  // On the layer the layer table names "Player".
  std::ifstream table(std::string(std::getenv("TRICKSHOT_SOURCE_DIR")) + "/assets/PhysicsLayers.json");
  std::stringstream text;
  text << table.rdbuf();
  const std::string json = text.str();
  // The table is searched as plain text: the quoted name first, then the next "index" after it,
  // then the number after that colon. This needs the index to follow the name within the same
  // entry. std::stoi skips leading blanks and stops at the first character that isn't a digit, so
  // the rest of the file does no harm.
  const size_t at = json.find("\"Player\"");
  ASSERT_NE(at, std::string::npos);
  const size_t index = json.find("\"index\"", at);
  EXPECT_EQ(player->layer(), std::stoi(json.substr(json.find(':', index) + 1)));
  EXPECT_NE(player->GetComponent<engine::Rigidbody>(), nullptr);  // the first body found is its own
  EXPECT_EQ(player->GetComponentInChildren<engine::Rigidbody>(true), player->GetComponent<engine::Rigidbody>());
  // The weapons hang at the end of the right arm, so these lookups also fix the names and nesting
  // of every bone on the way.
  const std::string hand = "RagDoll/Hips/Chest/UpperArm.R/LowerArm.R/WeaponHand/";
  for (const char* weapon : {"Pistol", "Shotgun", "GrenadeHand", "RocketLauncher", "Katana"})
    EXPECT_NE(player->transform().Find(hand + weapon), nullptr) << weapon;
  EXPECT_NE(player->transform().Find(hand + "RocketLauncher/RocketLoaded"), nullptr);
  EXPECT_NE(player->transform().Find(hand + "Katana/KatanaTrail"), nullptr);
  for (const char* spawn : {"PistolSpawn", "ShotgunSpawn", "GrenadeHandSpawn", "RocketLauncherSpawn"}) {
    engine::Transform* t = player->transform().Find(std::string("ProjectileSpawns/") + spawn);
    ASSERT_NE(t, nullptr) << spawn;
    // This is the height the arena pieces are built around: from a balcony at 1.2 a shot leaves at
    // 2.2 and clears a wall 2.0 high.
    EXPECT_FLOAT_EQ(t->localPosition().y, 1.0f);
  }
  for (const char* node : {"StartPoint", "ShootLine", "ThrowLine", "SwingArea", "GrenadeAimPoint/ThrowTarget",
                           "KatanaColliders/KatanaTrigger", "KatanaColliders/KatanaSolid", "Character", "Gun"})
    EXPECT_NE(player->transform().Find(node), nullptr) << node;
  auto* animator = player->transform().Find("RagDoll")->sceneObject().GetComponent<engine::Animator>();
  ASSERT_NE(animator, nullptr);
  const engine::AnimatorController& c = *animator->controller;
  for (const char* s : {"Idle", "GunDraw", "GunFire", "GunIdle", "ShotgunDraw", "ShotgunFire", "ShotgunIdle", "GrenadeDraw",
                        "GrenadeThrow", "GrenadeIdle", "RpgDraw", "RpgFire", "RpgIdle", "KatanaDraw", "KatanaFromRight",
                        "KatanaFromLeft", "KatanaIdle"})
    EXPECT_GE(c.FindState(s), 0) << s;
  // These two are looked up as clips as well as states, because their length matters here: each
  // has to last more than a quarter of a second.
  for (const char* clip : {"KatanaFromLeft", "KatanaFromRight"}) {
    ASSERT_NE(c.FindClip(clip), nullptr);
    EXPECT_GT(c.FindClip(clip)->Length(), 0.25f);
  }
  EXPECT_TRUE(c.Validate());
}

TEST_F(GeneratedContentTest, EffectsPoolsAndOtherTemplatesLoad) {
  ObjectPool* pools = ObjectPool::Instance();
  ASSERT_NE(pools, nullptr);
  // Pairs each effect with whether it repeats until stopped or plays once.
  const struct {
    engine::Handle<engine::SceneObject> source;
    bool loops;
  } effects[] = {{pools->bombFx, false},           {pools->bulletDebrisFx, false}, {pools->bloodSplatterFx, false},
                 {pools->attractorNotesFx, true},  {pools->attractorSmokeFx, false}, {pools->bloodBossFx, false},
                 {pools->rocketFX, true}};
  for (const auto& e : effects) {
    ASSERT_TRUE(e.source);
    EXPECT_NE(e.source->GetComponent<ParticleFXBasic>(), nullptr) << e.source->name();
    for (auto* ps : e.source->GetComponentsInChildren<engine::ParticleSystem>(true)) {
      // Every particle system inside the effect must agree with the table, so a single looping
      // part in an effect meant to play once is caught.
      EXPECT_EQ(ps->main.looping, e.loops) << e.source->name();
      EXPECT_FALSE(ps->sharedMaterials().empty());
    }
  }
  EXPECT_TRUE(Has(pools->bloodBossFx->name(), "Boss"));
  EXPECT_FALSE(Has(pools->bloodSplatterFx->name(), "Boss"));
  ASSERT_NE(pools->bombFxs, nullptr);
  // The pools are filled in advance: none of their objects has been handed out yet, so the unused
  // ones are the whole stock.
  EXPECT_EQ(pools->bombFxs->unusedObjects.size(), 3u);
  EXPECT_EQ(pools->rocketFXs->unusedObjects.size(), 10u);
  for (const char* path : {"Effects/GunFx", "Effects/ShotgunFx", "Effects/Confetti"}) {
    engine::SceneObject* fx = Template(path);
    ASSERT_NE(fx, nullptr) << path;
    EXPECT_NE(fx->GetComponent<engine::ParticleSystem>(), nullptr);
  }
  for (const char* path : {"Templates/Bullet", "Templates/Grenade", "Templates/Rocket", "Templates/Button",
                           "Templates/BulletHole", "Templates/HealthBar"})
    EXPECT_NE(Template(path), nullptr) << path;
  engine::SceneObject* button = Template("Templates/Button");
  auto* animator = button->GetComponent<engine::Animator>();
  ASSERT_NE(animator, nullptr);
  EXPECT_GE(animator->controller->FindState("ButtonPressed"), 0);
  EXPECT_TRUE(Has(button->transform().Find("Base")->sceneObject().GetComponent<engine::MeshFilter>()->sharedMesh()->name, "Base"));
  // Destroyed at once rather than at the end of a frame, since this test runs none.
  engine::Engine::Current().scene().DestroyImmediate(&pools->sceneObject());
}

// Reads every file under a folder, keyed by its path relative to that folder with forward slashes,
// so that two trees in different places can be compared entry by entry. Files are opened as binary
// to keep their bytes unchanged.
std::map<std::string, std::string> ReadTree(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      files[entry.path().lexically_relative(root).generic_string()] = text.str();
    }
  return files;
}

TEST(GeneratorTest, OutputIsTheSameEveryRunAndSmall) {
  const std::filesystem::path tool = BuildDir() / "tools/models/trickshot_models";
  ASSERT_TRUE(std::filesystem::exists(tool)) << tool;
  // The process id keeps test programs running at the same time out of each other's folders. Ids
  // are reused, so what an earlier process may have left is removed first.
  const auto base = std::filesystem::temp_directory_path() / ("models_gen_" + std::to_string(::getpid()));
  std::filesystem::remove_all(base);
  for (const char* run : {"a", "b"})
    ASSERT_EQ(std::system((tool.string() + " --out " + (base / run).string() + " > /dev/null").c_str()), 0);
  const auto a = ReadTree(base / "a"), b = ReadTree(base / "b");
  // Equal counts, together with the loop finding each path of a in b, mean that both runs wrote
  // the same set of files.
  EXPECT_EQ(a.size(), b.size());
  size_t bytes = 0;
  for (const auto& [path, text] : a) {
    auto other = b.find(path);
    ASSERT_NE(other, b.end()) << path;
    // Compared inside EXPECT_TRUE so that a difference prints the path and not the contents of two
    // whole files.
    EXPECT_TRUE(text == other->second) << path << " differs between runs";
    bytes += text.size();
  }
  EXPECT_LT(bytes, 10u * 1024 * 1024);
  // A second run into the same folder removes nothing of its own and keeps the manifest.
  ASSERT_EQ(std::system((tool.string() + " --out " + (base / "a").string() + " > /dev/null").c_str()), 0);
  EXPECT_EQ(ReadTree(base / "a").size(), a.size());
  // A failed ASSERT returns before this line, and the output then stays on disk.
  std::filesystem::remove_all(base);
}

}  // namespace
