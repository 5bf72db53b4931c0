/*
 * Checks small helpers: JSON text output, transform walks and resets, the tie between a save name
 * and its object's name, and two-axis picks from a vector. The tests that build scene objects
 * declare an engine first, since CreateObject is handed only a name and a parent. Each test stands
 * alone, with no fixture and no shared state.
 */
#include "engine/core/engine.h"
#include "src/foundation/json_utils.h"
#include "src/foundation/small_components.h"
#include "src/foundation/transform_extensions.h"

#include <gtest/gtest.h>

using namespace trickshot;

namespace {

TEST(JsonUtilsTest, WritesEveryValueAsQuotedText) {
  JsonUtils::Dictionary nested{{"c", true}};
  EXPECT_EQ(JsonUtils::ToJsonString({{"a", 1}, {"b", nested}}), R"({ "a": "1", "b": { "c": "True" } })");
  // Both padding spaces stay when there are no entries, so the text is not a bare {}.
  EXPECT_EQ(JsonUtils::ToJsonString({}), "{  }");
  EXPECT_EQ(JsonUtils::ToJsonString({{"x", 1.5}, {"name", "C"}, {"off", false}}),
            R"({ "x": "1.5", "name": "C", "off": "False" })");
}

TEST(TransformExtensionsTest, GetAllChildrenListsChildrenBeforeGrandchildren) {
  engine::Engine engine;
  auto* root = engine::CreateObject("root");
  auto* a = engine::CreateObject("a", &root->transform());
  auto* b = engine::CreateObject("b", &root->transform());
  engine::CreateObject("a1", &a->transform());
  auto* a2 = engine::CreateObject("a2", &a->transform());
  engine::CreateObject("a2x", &a2->transform());
  engine::CreateObject("b1", &b->transform());
  std::string order;
  for (auto* t : TransformExtensions::GetAllChildren(root->transform(), true)) order += t->sceneObject().name() + " ";
  // This is not a strict level-by-level walk: a2x is deeper than b1 yet comes first. The direct
  // children of a node are listed together, then the subtree of each in turn.
  EXPECT_EQ(order, "a b a1 a2 a2x b1 ");
  EXPECT_EQ(TransformExtensions::GetAllChildren(root->transform(), false).size(), 2u);
}

TEST(TransformExtensionsTest, ResetWorldGivesUnitWorldScale) {
  engine::Engine engine;
  auto* parent = engine::CreateObject("p");
  // An uneven scale makes the reset do real work: for a world scale of 1 the child needs the local
  // scale (0.5, 0.25, 2).
  parent->transform().SetLocalScale({2, 4, 0.5f});
  parent->transform().SetPosition({3, 0, 0});
  auto* child = engine::CreateObject("c", &parent->transform());
  child->transform().SetLocalPosition({1, 1, 1});
  TransformExtensions::ResetWorld(child->transform());
  engine::Vec3 s = child->transform().lossyScale();
  EXPECT_NEAR(s.x, 1, 1e-5f);
  EXPECT_NEAR(s.y, 1, 1e-5f);
  EXPECT_NEAR(s.z, 1, 1e-5f);
  EXPECT_NEAR(glm::length(child->transform().position()), 0, 1e-5f);
  TransformExtensions::ResetLocal(child->transform(), {0, 2, 0});
  EXPECT_EQ(child->transform().localScale(), engine::Vec3(1));
  EXPECT_EQ(child->transform().localPosition(), engine::Vec3(0, 2, 0));
}

TEST(CustomSaveLoadBehaviourTest, EmptySaveNameTakesTheObjectName) {
  engine::Engine engine;
  auto* o = engine::CreateObject("Level_07");
  auto* b = o->AddComponent<CustomSaveLoadBehaviour>();
  b->OnValueChanged();
  EXPECT_EQ(b->saveName, "Level_07");
  b->saveName = "Renamed";
  // With a name already set the copy goes the other way, from saveName to the object.
  b->ValidateSaveName();
  EXPECT_EQ(o->name(), "Renamed");
}

TEST(VectorExtensionsTest, PicksTheNamedAxes) {
  engine::Vec3 v{1, 2, 3};
  EXPECT_EQ(VectorExtensions::XY(v), engine::Vec2(1, 2));
  EXPECT_EQ(VectorExtensions::XZ(v), engine::Vec2(1, 3));
  EXPECT_EQ(VectorExtensions::YZ(v), engine::Vec2(2, 3));
}

}  // namespace
