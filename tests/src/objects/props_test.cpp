// Props on small fixture levels run headless: an Engine with a PhysicsSystem over the shipped
// settings, layers and themes and the generated prop models. A level root holds a floor, the
// props under test and a bare level controller whose watch list the dynamic props join.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/data/asset_store.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/kv_store.h"
#include "src/game/color_styles.h"
#include "src/game/game_controller.h"
#include "src/game/game_settings.h"
#include "src/game/game_types.h"
#include "src/game/layer_manager.h"
#include "src/game/level.h"
#include "src/meshes/mesh_assets.h"
#include "src/objects/base_object.h"
#include "src/objects/dynamic_object_controller.h"
#include "src/player/shot_path.h"
#include "src/replay/replay_controller.h"
#include "src/replay/replay_manager.h"
#include "tests/src/fixture_level.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace trickshot;
using engine::Vec3;
namespace fs = std::filesystem;

namespace {

// Adds shorthand for floors, bullets and bounds to the fixture, which supplies the level, the
// controller, Prop and Run.
class PropsTest : public trickshot::fixtures::FixtureLevelTest {
 protected:
  BaseObject* Floor() { return Prop(ObjectType::Floor, "Floor16x32"); }
  // Asks the level anew on each call, so after a change of theme it yields the new one; a
  // reference kept from before still means the old theme.
  const ColorStyleData& Theme() { return *level->CurrentTheme(); }
  // A small kinematic trigger on the bullet layer, as a flying bullet is.
  engine::SceneObject* Bullet(const Vec3& at) {
    engine::SceneObject* bullet = engine::CreateObject("Bullet");
    bullet->SetLayer(LayerManager::Instance()->bulletLayer);
    bullet->transform().SetPosition(at);
    auto* sphere = bullet->AddComponent<engine::SphereCollider>();
    sphere->SetRadius(0.15f);
    // A trigger exerts no contact force. Any speed a prop gains from this bullet therefore comes
    // from the prop's own reaction to being hit.
    sphere->SetTrigger(true);
    // Kinematic, so the bullet hangs where it was put and keeps overlapping the prop.
    bullet->AddComponent<engine::Rigidbody>()->SetKinematic(true);
    return bullet;
  }
  // Compares the addresses behind the handles, so it answers for this very body.
  bool Watched(engine::Rigidbody* body) {
    for (auto& h : controller->activeRigidbodies)
      if (h.get() == body) return true;
    return false;
  }
  // The world bounds of every collider under a prop.
  static std::pair<Vec3, Vec3> Bounds(BaseObject& prop) {
    // Starts inside out, so the first collider sets both corners. A prop without colliders gives
    // back these reversed values, with lo above hi.
    Vec3 lo(1e9f), hi(-1e9f);
    for (engine::Collider* c : prop.GetComponentsInChildren<engine::Collider>()) {
      auto [a, b] = c->bounds();
      lo = glm::min(lo, a);
      hi = glm::max(hi, b);
    }
    return {lo, hi};
  }
};

// Walks the whole subtree and builds a path such as ObjectPivot/Colliders/BoxCollider on the way,
// so a failure names the node that has the wrong layer.
void ExpectLayers(engine::SceneObject& node, int expected, const std::string& path) {
  EXPECT_EQ(node.layer(), expected) << path;
  for (engine::Transform* child : node.transform().children())
    ExpectLayers(child->sceneObject(), expected, path + "/" + child->sceneObject().name());
}

TEST_F(PropsTest, ARebuiltPropHasItsLiteralNodeTree) {
  BaseObject* crate = Prop(ObjectType::DynamicObject, "Crate");
  engine::SceneObject& node = crate->sceneObject();
  EXPECT_EQ(node.name(), "DynamicObject_Crate");
  // The prop node has the pivot as its only child, and everything that gets rebuilt hangs below
  // that. The positions of Colliders and Meshes under it are fixed too, since the test reaches
  // them by index.
  ASSERT_EQ(node.transform().childCount(), 1);
  engine::SceneObject& pivot = node.transform().GetChild(0)->sceneObject();
  EXPECT_EQ(pivot.name(), "ObjectPivot");
  EXPECT_EQ(crate->objectPivot.get(), &pivot);
  EXPECT_EQ(pivot.transform().localPosition(), Vec3(0));
  ASSERT_EQ(pivot.transform().childCount(), 2);
  EXPECT_EQ(pivot.transform().GetChild(0)->sceneObject().name(), "Colliders");
  EXPECT_EQ(pivot.transform().GetChild(1)->sceneObject().name(), "Meshes");
  ASSERT_FALSE(crate->meshObjects.empty());
  for (auto& m : crate->meshObjects) EXPECT_EQ(m->sceneObject().name(), "MeshObject");
  const std::set<std::string> colliderNames{"BoxCollider", "MeshCollider", "SphereCollider"};
  engine::Transform& colliders = *pivot.transform().GetChild(0);
  // Keeps the loop over the collider names from passing on an empty node.
  ASSERT_GT(colliders.childCount(), 0);
  for (engine::Transform* c : colliders.children()) EXPECT_TRUE(colliderNames.count(c->sceneObject().name()));
  // The kind's behaviour, its body with the preset and the recorder are on the prop node.
  ASSERT_TRUE(crate->dynamicObjectController);
  EXPECT_EQ(crate->dynamicObjectController->rb.get(), node.GetComponent<engine::Rigidbody>());
  EXPECT_TRUE(node.GetComponent<ReplayController>());

  // A second rebuild replaces the tree rather than adding to it; a mesh the kind does not list
  // becomes the kind's first.
  crate->SetMesh("NotAProp");
  // Destroyed objects go away with the frame, so the old tree can be counted out only after one
  // has run.
  Run(1);
  EXPECT_EQ(node.transform().childCount(), 1);
  // The prop's own meshName is corrected as well, so the name that does not exist is not kept, and
  // the node is named after the replacement.
  EXPECT_EQ(crate->meshName, MeshAssets::GetMeshNames(ObjectType::DynamicObject).front());
  EXPECT_EQ(node.name(), "DynamicObject_" + crate->meshName);

  // Turned static, the prop loses the dynamic behaviour, its body and its recorder.
  crate->objectType = ObjectType::StaticObject;
  crate->meshName = "Wall2";
  // The fields were set directly, which changes nothing by itself; this call is what swaps the
  // behaviours and rebuilds the tree.
  crate->OnValueChanged();
  Run(1);
  EXPECT_EQ(node.name(), "StaticObject_Wall2");
  EXPECT_FALSE(node.GetComponent<DynamicObjectController>());
  EXPECT_FALSE(node.GetComponent<engine::Rigidbody>());
  EXPECT_FALSE(node.GetComponent<ReplayController>());
}

TEST_F(PropsTest, LayersAndTintsFollowTheKind) {
  LayerManager& layers = *LayerManager::Instance();
  const ColorStyles& styles = *ColorStyles::Instance();
  // One row for each kind: the layer of the prop node, the layer of what hangs below it, and where
  // its material comes from.
  struct Case {
    ObjectType type;
    std::string mesh;
    int propLayer;
    // Differs from the prop's layer for the shield, whose node is a trigger while its children lie
    // on the dynamic layer.
    int childLayer;
    int paletteIndex;  // -1: untinted, the theme's shared material
    // Points at the theme's own material pointer, so the test can demand the very same material
    // and not just an equal one. Null for the tinted kinds, where it is not read.
    const std::shared_ptr<engine::Material>* shared;
  };
  const ColorStyleData& theme = Theme();
  const Case cases[] = {
      {ObjectType::StaticObject, "Wall2", layers.defaultLayer, layers.defaultLayer, -1, &theme.objectsMaterial},
      {ObjectType::Floor, "FloorTile2", layers.groundLayer, layers.groundLayer, -1, &theme.floorMaterial},
      {ObjectType::DynamicObject, "Crate", layers.dynamicLayer, layers.dynamicLayer, styles.dynamicObjectColorDefault,
       nullptr},
      {ObjectType::MoveableObject, "SlideWall4", layers.dynamicLayer, layers.dynamicLayer,
       styles.moveableObjectColorDefault, nullptr},
      {ObjectType::Bomb, "Bomb", layers.bombLayer, layers.bombLayer, styles.bombObjectColorDefault, nullptr},
      {ObjectType::Destructible, "GlassPane", layers.destructibleLayer, layers.destructibleLayer,
       styles.destructibleObjectColorDefault, nullptr},
      {ObjectType::Shield, "ShieldWall2", layers.triggerLayer, layers.dynamicLayer, styles.forceFieldObjectColorDefault,
       nullptr},
  };
  // The palette is indexed by the default colour indices below, so it must at least hold
  // something.
  ASSERT_FALSE(theme.buttonColors.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh);
    BaseObject* prop = Prop(c.type, c.mesh);
    engine::SceneObject& node = prop->sceneObject();
    EXPECT_EQ(node.layer(), c.propLayer);
    // The node's own layer has been checked already. The children are walked one by one because a
    // destructible has a second pivot that follows another rule.
    for (engine::Transform* child : node.transform().children()) {
      // A destructible's debris pieces wait on the dynamic layer, the layer they fall on.
      if (child->sceneObject().name() == "DebrisObjectPivot") {
        EXPECT_EQ(child->sceneObject().layer(), c.childLayer);
        for (engine::Transform* piece : child->children()) EXPECT_EQ(piece->sceneObject().layer(), layers.dynamicLayer);
        continue;
      }
      ExpectLayers(child->sceneObject(), c.childLayer, child->sceneObject().name());
    }
    ASSERT_FALSE(prop->meshObjects.empty());
    engine::MaterialPtr material = prop->meshObjects.front()->GetMaterial();
    ASSERT_TRUE(material);
    if (c.paletteIndex < 0) {
      EXPECT_EQ(material, *c.shared);
    } else {
      // The prop was given no index of its own, so this shows that the kind's default was written
      // back into it and not only used for painting.
      EXPECT_EQ(prop->selectedColorIndex, c.paletteIndex);
      EXPECT_EQ(material->GetColor("_Color"), theme.buttonColors[size_t(c.paletteIndex)]);
      // The prop also remembers the colour it was painted with, and that has to agree with its
      // material.
      EXPECT_EQ(prop->buttonColor, theme.buttonColors[size_t(c.paletteIndex)]);
      EXPECT_NE(material, theme.colorMaterial);  // each tinted prop draws with its own copy
    }
  }
}

TEST_F(PropsTest, APaletteIndexPastTheEndIsClampedAndKept) {
  const ColorStyleData& theme = Theme();
  // Built by hand and not with Prop, so that the index beyond the palette is already in place at
  // the first OnValueChanged.
  engine::SceneObject* node = engine::CreateObject("Prop", &level->transform());
  auto* prop = node->AddComponent<BaseObject>();
  prop->objectType = ObjectType::DynamicObject;
  prop->meshName = "Ball";
  // With a palette of 8 colours this is 10, and the prop is expected to hold 7 afterwards.
  prop->selectedColorIndex = int(theme.buttonColors.size()) + 2;
  prop->OnValueChanged();
  EXPECT_EQ(prop->selectedColorIndex, int(theme.buttonColors.size()) - 1);
  // Painting again must leave the clamped index alone instead of falling back to the kind's
  // default.
  prop->UpdateTheme();
  EXPECT_EQ(prop->selectedColorIndex, int(theme.buttonColors.size()) - 1);
  EXPECT_EQ(prop->meshObjects.front()->GetMaterial()->GetColor("_Color"), theme.buttonColors.back());
}

TEST_F(PropsTest, TheCombinedMeshIsPlacedRelativeToThePropWhereverItStands) {
  BaseObject* crate = Prop(ObjectType::DynamicObject, "Crate");
  // Taken at the origin, unturned and at scale 1, as the shape to compare against once the prop
  // has been moved.
  engine::MeshPtr atOrigin = crate->GetCombinedMesh();
  ASSERT_TRUE(atOrigin);
  const Vec3 at(5, 2, -3);
  const engine::Quat turned = engine::math::Euler(0, 90, 0);
  crate->transform().SetPosition(at);
  crate->transform().SetRotation(turned);
  // Position, rotation and scale all change, so a mesh built from world coordinates would fail the
  // comparison of centre or extents below.
  crate->transform().SetLocalScale(Vec3(2));
  engine::MeshPtr moved = crate->GetCombinedMesh();
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->vertexCount(), atOrigin->vertexCount());
  EXPECT_LT(glm::length(moved->bounds().center - atOrigin->bounds().center), 1e-4f);
  EXPECT_LT(glm::length(moved->bounds().extents - atOrigin->bounds().extents), 1e-4f);
  // Combining must leave the prop where it was: the transform is read back to show that any change
  // made on the way is undone.
  EXPECT_LT(glm::length(crate->transform().position() - at), 1e-5f);
  EXPECT_LT(engine::math::Angle(crate->transform().rotation(), turned), 1e-3f);
  EXPECT_EQ(crate->transform().localScale(), Vec3(2));

  // A button builds no pivot: its combined mesh is that of the button model under its node.
  BaseObject* button = Prop(ObjectType::Button, "");
  engine::MeshPtr model = button->GetCombinedMesh();
  ASSERT_TRUE(model);
  EXPECT_GT(model->vertexCount(), 0);
  BaseObject* wall = Prop(ObjectType::StaticObject, "Wall2", {0, 0, 8});
  // The prop itself stays active; only the pivot that holds its meshes is off, and the result is
  // then null rather than an empty mesh, so callers have to check it.
  wall->objectPivot->SetActive(false);
  EXPECT_FALSE(wall->GetCombinedMesh());  // nothing active to combine
}

TEST_F(PropsTest, AFloorKeepsItsMeshCollidersConcaveAndDisabledCollidersStayOff) {
  BaseObject* floor = Floor();
  // A floor is not moved by physics, so it can keep the exact shape of its mesh; the crate below
  // is a moving body and gets convex ones.
  for (auto& c : floor->meshColliders) EXPECT_FALSE(c->convex());
  BaseObject* crate = Prop(ObjectType::DynamicObject, "Crate", {3, 0, 0});
  for (auto& c : crate->meshColliders) EXPECT_TRUE(c->convex());
  crate->disableColliders = true;
  crate->OnValueChanged();
  size_t colliders = crate->boxColliders.size() + crate->meshColliders.size() + crate->sphereColliders.size();
  // The three lists are added up because a prop need not have every type; the sum shows that at
  // least one of the loops below has something to check.
  ASSERT_GT(colliders, 0u);
  for (auto& c : crate->boxColliders) EXPECT_FALSE(c->enabled());
  for (auto& c : crate->meshColliders) EXPECT_FALSE(c->enabled());
  for (auto& c : crate->sphereColliders) EXPECT_FALSE(c->enabled());
}

TEST_F(PropsTest, ABulletPushesADynamicPropAwayAndPutsItOnTheWatchList) {
  Floor();
  BaseObject* crate = Prop(ObjectType::DynamicObject, "Crate");
  crate->dynamicObjectController->physicsSettingName = "Crate";
  // The preset is looked up by name during this call, which copies its force and mass into the
  // controller and the body.
  crate->OnValueChanged();
  DynamicObjectController& dynamic = *crate->dynamicObjectController;
  const DynamicPhysicsSettings* preset = GameSettings::GetDynamicPhysicsSettings("Crate");
  ASSERT_NE(preset, nullptr);
  EXPECT_FLOAT_EQ(dynamic.moveForce, preset->moveForce);
  engine::Rigidbody* body = dynamic.rb.get();
  ASSERT_NE(body, nullptr);
  EXPECT_FLOAT_EQ(body->mass(), preset->mass);
  EXPECT_FALSE(body->isKinematic());

  // While the level settles, a bullet changes nothing.
  Run(2);
  auto [lo, hi] = Bounds(*crate);
  // Puts the bullet 0.05 inside the low x face, at half height and half depth, so it surely
  // overlaps and strikes the prop from the -x side.
  Vec3 side(lo.x + 0.05f, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
  engine::SceneObject* early = Bullet(side);
  Run(2);
  // Contacts are ignored until the settling time is over, so the bullet neither pushes the crate
  // nor puts it on the watch list.
  EXPECT_FALSE(dynamic.doCollisions);
  EXPECT_FALSE(Watched(body));
  EXPECT_LT(std::abs(body->velocity().x), 0.05f);
  // Removed before the settling ends, so that the push measured later can come only from the
  // second bullet.
  engine::Destroy(early);
  // The settling time in steps, at 50 a second. The steps already run come on top, which puts the
  // crate past the limit.
  Run(int(DynamicObjectController::kSettleSeconds * 50));
  ASSERT_TRUE(dynamic.doCollisions);

  // Settled, a bullet on its -x side sends it towards +x.
  Bullet(side);
  Run(2);
  // The limit on x also fixes the direction, which is away from the side the bullet struck.
  EXPECT_GT(body->velocity().x, 1.0f);
  EXPECT_TRUE(Watched(body));
}

// A prop's origin lies on the floor. However high the bullet strikes a tall prop, the push sends it
// away level, with nearly all of the push's speed, instead of pressing it into the floor.
TEST_F(PropsTest, ABulletAtAnyHeightPushesATallPropAwayLevel) {
  Floor();
  // From near the foot to near the top of the pillar, so a push that depended on the height of the
  // hit would fail at one end.
  const std::vector<float> heights = {0.6f, 1.0f, 1.5f, 2.4f};
  std::vector<BaseObject*> pillars;
  for (size_t i = 0; i < heights.size(); ++i) {  // side by side, far enough apart not to meet
    pillars.push_back(Prop(ObjectType::DynamicObject, "PillarTopple", {0, 0, 3.0f * float(i)}));
    pillars.back()->dynamicObjectController->physicsSettingName = "Heavy";
    pillars.back()->OnValueChanged();
  }
  Run(int(DynamicObjectController::kSettleSeconds * 50) + 2);
  for (size_t i = 0; i < heights.size(); ++i) {
    // Measured after the settling, so the bullets go where the pillars have come to rest.
    auto [lo, hi] = Bounds(*pillars[i]);
    // If the model were shorter, the highest bullet at 2.4 might miss it and the test would no
    // longer be about height.
    ASSERT_GT(hi.y - lo.y, 2.5f);  // a tall prop
    Bullet({lo.x + 0.05f, heights[i], (lo.z + hi.z) / 2});
  }
  Run(2);
  for (size_t i = 0; i < heights.size(); ++i) {
    const DynamicObjectController& pillar = *pillars[i]->dynamicObjectController;
    const engine::Rigidbody& body = *pillar.rb;
    // The speed that moveForce gives when it acts for a single step, force times time over mass: a
    // force of 600 on a mass of 12 for 0.02 seconds makes 1 unit per second.
    const float pushSpeed = pillar.moveForce * engine::Time::fixedDeltaTime() / body.mass();
    // The missing quarter leaves room for friction and for the part of the push that turns the
    // pillar.
    EXPECT_GT(body.velocity().x, 0.75f * pushSpeed) << "struck at height " << heights[i];
    EXPECT_LT(std::abs(body.velocity().z), 0.05f * pushSpeed) << "struck at height " << heights[i];
  }
}

TEST_F(PropsTest, ABulletCutsARopeWithoutPushingAndExplosionsLeaveTheCutPropAlone) {
  BaseObject* weight = Prop(ObjectType::DynamicObject, "Weight", {0, 5, 0});
  DynamicObjectController& dynamic = *weight->dynamicObjectController;
  // The rope takes effect with the OnValueChanged that follows, which makes the body kinematic so
  // that it hangs instead of falling.
  dynamic.hasRope = true;
  weight->OnValueChanged();
  engine::Rigidbody* body = dynamic.rb.get();
  EXPECT_TRUE(body->isKinematic());
  Run(int(DynamicObjectController::kSettleSeconds * 50) + 2);
  ASSERT_TRUE(dynamic.lineRenderer);
  EXPECT_EQ(dynamic.lineRenderer->positionCount(), 2);
  // Point 0 is the lower end, so the rope runs straight up from there by its full length.
  EXPECT_FLOAT_EQ(dynamic.lineRenderer->GetPosition(1).y - dynamic.lineRenderer->GetPosition(0).y,
                  DynamicObjectController::kRopeLength);
  EXPECT_NEAR(body->position().y, 5, 1e-4f);  // it hangs

  auto [lo, hi] = Bounds(*weight);
  Bullet({lo.x + 0.05f, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2});
  Run(2);
  EXPECT_FALSE(body->isKinematic());
  EXPECT_TRUE(body->useGravity());
  // The flag stays set after the cut, so it says that the prop came with a rope and not that it
  // still hangs. Whether it hangs is told by the body being kinematic.
  EXPECT_TRUE(dynamic.hasRope);
  EXPECT_LT(std::abs(body->velocity().x), 0.05f);  // cut, not pushed
  EXPECT_LT(body->velocity().y, 0.0f);             // falling
  EXPECT_TRUE(Watched(body));

  // Once cut, the prop only falls: even a large blast force has to leave its sideways speed near
  // zero.
  weight->BombHit({5000, 0, 0});
  Run(1);
  EXPECT_LT(std::abs(body->velocity().x), 0.05f);
}

TEST_F(PropsTest, ExplosionsAndButtonsReachADynamicPropThroughItsBaseObject) {
  Floor();
  BaseObject* ball = Prop(ObjectType::DynamicObject, "Ball");
  engine::Rigidbody* body = ball->dynamicObjectController->rb.get();
  // Far less than the settling time, yet the blast below already works: only contacts wait for the
  // level to settle.
  Run(2);
  ball->BombHit({0, 0, 500});
  Run(1);
  EXPECT_GT(body->velocity().z, 1.0f);
  EXPECT_TRUE(Watched(body));

  BaseObject* held = Prop(ObjectType::DynamicObject, "Weight", {6, 6, 0});
  held->dynamicObjectController->hasRope = true;
  held->OnValueChanged();
  Run(2);
  ASSERT_TRUE(held->dynamicObjectController->rb->isKinematic());
  // For a prop on a rope, a button does what a bullet does: it frees the body and leaves the rest
  // to gravity.
  held->OnActionFromButton();
  Run(2);
  EXPECT_FALSE(held->dynamicObjectController->rb->isKinematic());
  EXPECT_LT(held->dynamicObjectController->rb->velocity().y, 0.0f);
  EXPECT_TRUE(Watched(held->dynamicObjectController->rb.get()));
}

TEST_F(PropsTest, ASetOffPropKillsItsListedTargets) {
  Floor();
  BaseObject* enemy = Prop(ObjectType::Character, "Enemy", {4, 0, 0});
  // Stands as far from the crate as the listed enemy, on the other side. If the blast or the
  // crate's motion did the killing, this one would be at equal risk.
  BaseObject* bystander = Prop(ObjectType::Character, "Enemy", {-4, 0, 0});
  ASSERT_TRUE(enemy->characterObj);
  ASSERT_TRUE(bystander->characterObj);
  EXPECT_EQ(enemy->sceneObject().layer(), LayerManager::Instance()->characterLayer);
  BaseObject* crate = Prop(ObjectType::DynamicObject, "Crate");
  // Filled in after the prop was built, so the list is read when the prop is set off.
  crate->dynamicObjectController->targetsToKill.push_back(enemy->characterObj);
  Run(2);
  ASSERT_FALSE(enemy->characterObj->HasBeenHit());
  // Pushes the crate along z, while both characters stand along x, so the crate does not reach
  // either.
  crate->BombHit({0, 0, 100});
  Run(1);
  EXPECT_TRUE(enemy->characterObj->HasBeenHit());
  EXPECT_FALSE(bystander->characterObj->HasBeenHit());
}

TEST_F(PropsTest, DuringAReplayEventsChangeNothing) {
  Floor();
  BaseObject* ball = Prop(ObjectType::DynamicObject, "Ball");
  engine::Rigidbody* body = ball->dynamicObjectController->rb.get();
  Run(30);
  ReplayManager::StartRecordingReplay();
  // A couple of frames are recorded so that the replay has something to play.
  Run(2);
  ReplayManager::PlayReplay();
  ASSERT_TRUE(ReplayManager::isPlayingReplay());
  EXPECT_TRUE(body->isKinematic());  // the replay drives the body
  ball->BombHit({0, 0, 500});
  ball->OnActionFromButton();
  // Neither the blast nor the button may put the body on the watch list, since that would have the
  // level wait for an event that belongs to the recording.
  EXPECT_FALSE(Watched(body));
  // Ends the replay here, since it was started through static calls and should not outlast the
  // test.
  ReplayManager::ResetReplayData();
}

TEST_F(PropsTest, APropBelowTheDeactivationHeightSwitchesOff) {
  const float limit = GameSettings::InGame().deactivateAtYPos;
  struct Case {
    float y;
    bool staysOn;
  };
  // One unit to either side of the limit, so the pair shows that the height decides and not the
  // kind of prop.
  const Case statics[] = {{limit + 1, true}, {limit - 1, false}};
  std::vector<std::pair<BaseObject*, bool>> placed;
  // Both stand at x 10, out of the way of the crate that falls at x 0 further down.
  for (const Case& c : statics) placed.push_back({Prop(ObjectType::StaticObject, "Block1", {10, c.y, 0}), c.staysOn});
  Run(1);
  for (auto& [prop, staysOn] : placed) EXPECT_EQ(prop->sceneObject().activeSelf(), staysOn);

  // A dynamic prop dropped above the limit falls through (no floor) and is off in the frame it
  // passes below.
  BaseObject* crate = Prop(ObjectType::DynamicObject, "Crate", {0, limit + 2, 0});
  bool switchedOff = false;
  // Falling the 2 units to the limit takes about 0.64 seconds at a gravity of 9.81, so 200 frames
  // are ample and only stop a prop that never switches off.
  for (int frame = 0; frame < 200 && !switchedOff; ++frame) {
    Run(1);
    float y = crate->transform().position().y;
    // The height is read after the frame has run. A prop still active has to be at or above the
    // limit, so being even one frame late fails.
    if (crate->sceneObject().activeSelf()) EXPECT_GE(y, limit) << "frame " << frame;
    else switchedOff = true;
  }
  EXPECT_TRUE(switchedOff);
}

TEST_F(PropsTest, KillBulletOnHitEndsTheShotPathAndStopsAFallingProp) {
  LayerManager& layers = *LayerManager::Instance();
  for (bool kills : {false, true}) {
    SCOPED_TRACE(kills);
    // The two walls stand 40 units apart, so the path aimed at one does not meet the other.
    BaseObject* wall = Prop(ObjectType::StaticObject, "Block2", {kills ? 20.0f : -20.0f, 0, 0});
    wall->killBulletOnHit = kills;
    EXPECT_EQ(wall->KillBulletOnHit(), kills);
    Run(1);
    auto [lo, hi] = Bounds(*wall);
    Vec3 centre = (lo + hi) * 0.5f;
    std::vector<Vec3> normals;
    // Starts 10 units before the centre and runs along +z, with a mask that has just the default
    // layer's bit set, the layer static props lie on.
    std::vector<Vec3> path = ShotPath::GetPath(centre - Vec3(0, 0, 10), {0, 0, 1}, 1u << layers.defaultLayer, normals,
                                               40, 3);
    ASSERT_GE(path.size(), 2u);
    // The first point is the start, so the second is where the path meets the low z face.
    EXPECT_NEAR(path[1].z, lo.z, 0.05f);
    // A killing prop ends the path at its face; any other sends it on after the ricochet.
    if (kills) EXPECT_EQ(path.size(), 2u);
    else EXPECT_GT(path.size(), 2u);
  }

  // A dynamic prop landing on a static prop that kills bullets is stopped dead.
  BaseObject* stopper = Prop(ObjectType::StaticObject, "Block2", {0, 0, 30});
  stopper->killBulletOnHit = true;
  Run(1);
  float top = Bounds(*stopper).second.y;
  BaseObject* ball = Prop(ObjectType::DynamicObject, "Ball", {0, top + 1.5f, 30});
  engine::Rigidbody* body = ball->dynamicObjectController->rb.get();
  // Stops 5 frames short of the settling time. The ball has meanwhile fallen onto the block, in a
  // time when contacts do not count.
  Run(int(DynamicObjectController::kSettleSeconds * 50) - 5);  // hold it until contacts count
  ASSERT_FALSE(body->isKinematic());
  // Put back to its height and at rest, the ball falls a second time, now to land when contacts do
  // count.
  body->SetPosition({0, top + 1.5f, 30});
  body->SetVelocity(Vec3(0));
  // Takes the ball past the settling time. In these 10 frames it falls only about 0.2 of the 1.5
  // units, so it is still in the air when doCollisions is checked.
  Run(10);
  ASSERT_TRUE(ball->dynamicObjectController->doCollisions);
  for (int i = 0; i < 100 && !body->isKinematic(); ++i) Run(1);
  EXPECT_TRUE(body->isKinematic());
  EXPECT_EQ(body->velocity(), Vec3(0));
  // Being stopped does not take the body off the watch list.
  EXPECT_TRUE(Watched(body));
}

TEST(DynamicObjectImpact, LoudnessMapsTheSquaredImpulseFrom200To500) {
  struct Case {
    float squaredImpulse;
    float loudness;
  };
  // Silent up to a squared length of 20, full from 50, and linear in between: 30 gives (30 - 20) /
  // 30, a third, and 35 gives a half. The rows 0 and 400 show the clamping at both ends.
  const Case cases[] = {{0, 0}, {20, 0}, {30, 1.0f / 3}, {35, 0.5f}, {50, 1}, {400, 1}};
  for (const Case& c : cases) {
    // The root makes the squared length of the vector equal the value in the table, since the
    // function is given the impulse itself.
    Vec3 impulse(std::sqrt(c.squaredImpulse), 0, 0);
    EXPECT_NEAR(DynamicObjectController::ImpactLoudness(impulse), c.loudness, 1e-5f) << c.squaredImpulse;
  }
}

}  // namespace

TEST_F(PropsTest, ALevelThemeAppliedByNameRepaintsEveryProp) {
  BaseObject* wall = Prop(ObjectType::StaticObject, "Wall2");
  BaseObject* tinted = Prop(ObjectType::DynamicObject, "Crate");
  // An index of its own instead of the kind's default, to show that a change of theme keeps the
  // index and looks up its colour in the new palette.
  tinted->selectedColorIndex = 1;
  tinted->OnValueChanged();
  const std::vector<std::string> names = ColorStyles::GetAllThemeNames();
  ASSERT_GE(names.size(), 2u);
  // Picks a theme other than the current one, as applying the same again would prove nothing; that
  // is why at least two are needed.
  const std::string other = names[0] == Theme().name ? names[1] : names[0];
  const ColorStyleData* style = ColorStyles::GetColorStyle(other);
  ASSERT_NE(style, nullptr);
  level->UpdateTheme(*style);
  EXPECT_EQ(level->themeName, other);
  // Compares addresses: the level has to refer to the shared style itself and not hold a copy of
  // it.
  EXPECT_EQ(&Theme(), style);
  EXPECT_EQ(wall->meshObjects.front()->GetMaterial(), style->objectsMaterial);
  EXPECT_EQ(tinted->meshObjects.front()->GetMaterial()->GetColor("_Color"), style->buttonColors[1]);
}
