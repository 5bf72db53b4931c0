/*
 * Copies small object trees and checks what a copy shares with its original and what it gets anew.
 * The fixture builds a template in a dormant scene beside a running engine. Copies made without
 * naming a scene land in the engine's scene; their references into the copied subtree lead to the
 * new objects, while references elsewhere keep their target. Hook calls are observed through
 * ProbeEvents(), a list that lives outside the fixture, so it has to be emptied before a step
 * whose events are counted. The last test has no engine and must name its target scene.
 */
#include "engine/data/instantiate.h"

#include "engine/core/log.h"
#include "engine/data/prefab.h"
#include "test_types.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace testdata;

namespace {

// A component type nobody registered: copies leave it out.
class Unregistered : public Component {
  TRICKSHOT_TYPE(Unregistered)
};

class InstantiateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestTypes();
    ProbeEvents().clear();
    // Set before the first object is created, so that the probes added below run no hook in this
    // scene. The event counts in the tests rely on starting from zero.
    templates_.SetDormant(true);
    // Lives in the engine's scene, not among the templates, so no copied subtree ever contains it.
    outside_ = engine_.scene().CreateObject("Outside");
    text_ = std::make_shared<TextAsset>("shared");

    // Template: Boss [Everything, Probe] > Arm [Everything] > Hand [Probe]
    boss_ = templates_.CreateObject("Boss");
    // PlacementVariants works out its expected positions from this pose; change both together.
    boss_->transform().SetLocalPosition({1, 2, 3});
    boss_->transform().SetLocalRotation(math::Euler(0, 90, 0));
    boss_->SetLayer(5);
    boss_->SetTag("Enemy");
    arm_ = templates_.CreateObject("Arm", &boss_->transform());
    arm_->transform().SetLocalPosition({0, 1, 0});
    hand_ = templates_.CreateObject("Hand", &arm_->transform());
    bossFields_ = boss_->AddComponent<Everything>();
    bossProbe_ = boss_->AddComponent<Probe>();
    armFields_ = arm_->AddComponent<Everything>();
    handProbe_ = hand_->AddComponent<Probe>();

    bossFields_->fields.target = arm_;            // inside
    bossFields_->fields.peer = armFields_;        // inside, a component
    // One list covers four cases: the copied root, an object of another scene, a grandchild and
    // null. The copy must keep their order and the null slot.
    bossFields_->fields.targets = {boss_, outside_, hand_, nullptr};
    bossFields_->fields.text = text_;             // an asset
    bossFields_->fields.waypoints = {{{1, 0, 1}, 2, true}};
    bossFields_->fields.label = "big";
    armFields_->fields.target = outside_;         // outside
    armFields_->fields.peer = bossFields_;        // up to the root
    // A disabled component on an active object, so the copy has to carry this flag apart from the
    // object's own active state.
    armFields_->SetEnabled(false);
    bossProbe_->label = "boss";
    bossProbe_->value = 11;
    bossProbe_->partner = hand_;
    handProbe_->label = "hand";
    handProbe_->value = 22;
    handProbe_->partner = boss_;
  }

  // Members are destroyed in reverse order, so templates_ goes before engine_. The raw pointers
  // below own nothing.
  Engine engine_;
  Scene templates_;
  SceneObject* outside_ = nullptr;
  std::shared_ptr<TextAsset> text_;
  SceneObject *boss_ = nullptr, *arm_ = nullptr, *hand_ = nullptr;
  Everything *bossFields_ = nullptr, *armFields_ = nullptr;
  Probe *bossProbe_ = nullptr, *handProbe_ = nullptr;
};

// SetUp empties the list before it builds the tree, so an event found here could only come from
// building the template.
TEST_F(InstantiateTest, TemplatesRunNoHooks) { EXPECT_TRUE(ProbeEvents().empty()); }

TEST_F(InstantiateTest, InternalReferencesAreRemappedAndExternalOnesKept) {
  // No scene is passed: the copy goes to the running engine's scene although the template lives in
  // templates_.
  SceneObject* copy = Instantiate(*boss_);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(&copy->scene(), &engine_.scene());
  EXPECT_EQ(copy->name(), "Boss (Clone)");
  EXPECT_NE(copy->name().find(boss_->name()), std::string::npos);
  EXPECT_EQ(copy->layer(), 5);
  EXPECT_EQ(copy->tag(), "Enemy");
  // The ASSERT ends the test here if the child is absent, before GetChild(0) is dereferenced.
  ASSERT_EQ(copy->transform().childCount(), 1);
  SceneObject& arm = copy->transform().GetChild(0)->sceneObject();
  ASSERT_EQ(arm.transform().childCount(), 1);
  SceneObject& hand = arm.transform().GetChild(0)->sceneObject();
  EXPECT_EQ(arm.name(), "Arm");
  EXPECT_EQ(hand.name(), "Hand");
  EXPECT_EQ(arm.transform().localPosition(), Vec3(0, 1, 0));

  auto* fields = copy->GetComponent<Everything>();
  auto* armFields = arm.GetComponent<Everything>();
  ASSERT_TRUE(fields && armFields);
  EXPECT_NE(fields, bossFields_);
  // The template's field holds arm_; the copy's field must hold the copy's own Arm, found by its
  // place in the new tree.
  EXPECT_EQ(fields->fields.target.get(), &arm);
  EXPECT_EQ(fields->fields.peer.get(), armFields);
  ASSERT_EQ(fields->fields.targets.size(), 4u);
  EXPECT_EQ(fields->fields.targets[0].get(), copy);
  EXPECT_EQ(fields->fields.targets[1].get(), outside_);
  EXPECT_EQ(fields->fields.targets[2].get(), &hand);
  EXPECT_EQ(fields->fields.targets[3].get(), nullptr);
  // Both pointers compare equal, so the asset is shared and not duplicated.
  EXPECT_EQ(fields->fields.text, text_);
  EXPECT_EQ(fields->fields.waypoints, bossFields_->fields.waypoints);
  EXPECT_EQ(fields->fields.label, "big");
  EXPECT_EQ(armFields->fields.target.get(), outside_);
  // Boss points down to Arm's component and Arm points back up to Boss's. Neither creation order
  // would let both be resolved on the way, so the references can be settled only once both copies
  // exist.
  EXPECT_EQ(armFields->fields.peer.get(), fields);
  EXPECT_FALSE(armFields->enabled());
  EXPECT_EQ(hand.GetComponent<Probe>()->partner.get(), copy);
  EXPECT_EQ(copy->GetComponent<Probe>()->partner.get(), &hand);

  // The template is untouched.
  EXPECT_EQ(bossFields_->fields.target.get(), arm_);
  EXPECT_EQ(armFields_->fields.peer.get(), bossFields_);
}

TEST_F(InstantiateTest, AnActiveCopyRunsItsCreationHooksInsideTheCall) {
  SceneObject* copy = Instantiate(*boss_);
  ASSERT_NE(copy, nullptr);
  // Awake and OnEnable of both probes, each seeing its copied value and reference.
  ASSERT_EQ(ProbeEvents().size(), 4u);
  for (const ProbeEvent& e : ProbeEvents()) {
    EXPECT_TRUE(e.hook == "Awake" || e.hook == "OnEnable") << e.hook;
    // The label decides the expected value: 11 for the boss, 22 for the hand. The loop leaves the
    // order of the four events open.
    EXPECT_EQ(e.value, e.label == "boss" ? 11 : 22);
    EXPECT_TRUE(e.partnerSet);
    EXPECT_TRUE(e.activeInHierarchy);
  }
  // Emptied so that the next count covers the frame alone: two events, the first of them a Start,
  // which therefore did not run inside Instantiate.
  ProbeEvents().clear();
  engine_.RunFrame(1 / 60.0f);
  ASSERT_EQ(ProbeEvents().size(), 2u);
  EXPECT_EQ(ProbeEvents()[0].hook, "Start");
}

TEST_F(InstantiateTest, ACopyOfAnInactiveTemplateWaitsForItsFirstActivation) {
  // The copy takes over the root's own active flag, so Instantiate returns without a hook having
  // run.
  boss_->SetActive(false);
  SceneObject* copy = Instantiate(*boss_);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_TRUE(ProbeEvents().empty());
  // Switching on the root reaches the hand as well: Awake and OnEnable for two probes make four
  // events, with the boss's Awake first.
  copy->SetActive(true);
  ASSERT_EQ(ProbeEvents().size(), 4u);
  EXPECT_EQ(ProbeEvents()[0].hook, "Awake");
  EXPECT_EQ(ProbeEvents()[0].value, 11);
  EXPECT_TRUE(ProbeEvents()[0].partnerSet);
}

TEST_F(InstantiateTest, InactiveChildrenStayInactive) {
  // Switches off a grandchild under an active root, so one copy holds both a probe that runs and
  // one that waits.
  hand_->SetActive(false);
  SceneObject* copy = Instantiate(*boss_);
  SceneObject& hand = copy->transform().GetChild(0)->GetChild(0)->sceneObject();
  EXPECT_FALSE(hand.activeSelf());
  ASSERT_EQ(ProbeEvents().size(), 2u);  // only the boss probe
  EXPECT_EQ(ProbeEvents()[0].label, "boss");
}

TEST_F(InstantiateTest, PlacementVariants) {
  SceneObject* parent = engine_.scene().CreateObject("Parent");
  parent->transform().SetLocalPosition({10, 0, 0});
  // A half turn about Y negates x and z, which makes local and world positions easy to tell apart.
  parent->transform().SetLocalRotation(math::Euler(0, 180, 0));
  // Compares by distance with a small tolerance, because turning through quaternions leaves
  // rounding errors.
  auto near = [](const Vec3& a, const Vec3& b) { return glm::length(a - b) < 1e-4f; };

  SceneObject* top = Instantiate(*boss_);
  EXPECT_EQ(top->transform().parent(), nullptr);
  EXPECT_TRUE(near(top->transform().position(), {1, 2, 3}));

  SceneObject* local = Instantiate(*boss_, &parent->transform());
  EXPECT_EQ(local->transform().parent(), &parent->transform());
  EXPECT_TRUE(near(local->transform().localPosition(), {1, 2, 3}));
  // Local (1, 2, 3) turned by 180 degrees about Y is (-1, 2, -3); adding the parent's (10, 0, 0)
  // gives (9, 2, -3).
  EXPECT_TRUE(near(local->transform().position(), {9, 2, -3}));

  // With true the template's pose is kept in world space, so the position stays (1, 2, 3) instead
  // of becoming (9, 2, -3).
  SceneObject* stays = Instantiate(*boss_, &parent->transform(), true);
  EXPECT_EQ(stays->transform().parent(), &parent->transform());
  EXPECT_TRUE(near(stays->transform().position(), {1, 2, 3}));
  EXPECT_NEAR(math::Angle(stays->transform().rotation(), boss_->transform().rotation()), 0, 1e-2);

  Quat turn = math::Euler(0, 45, 0);
  // The given position and rotation are in world space even though a parent is passed: the
  // parent's offset and half turn do not show in the result.
  SceneObject* posed = Instantiate(*boss_, Vec3(4, 0, 4), turn, &parent->transform());
  EXPECT_EQ(posed->transform().parent(), &parent->transform());
  EXPECT_TRUE(near(posed->transform().position(), {4, 0, 4}));
  EXPECT_NEAR(math::Angle(posed->transform().rotation(), turn), 0, 1e-2);
  // The child keeps its place relative to the copy.
  EXPECT_TRUE(near(posed->transform().GetChild(0)->position(), {4, 1, 4}));
}

TEST_F(InstantiateTest, TheTypedFormReturnsTheCopysMatchingComponent) {
  // Passing a component copies the object it sits on and what lies below, not the tree above. Arm
  // becomes the root of this copy and so gets the suffix.
  Everything* copyFields = Instantiate(*armFields_, Vec3(0), Quat(1, 0, 0, 0));
  ASSERT_NE(copyFields, nullptr);
  EXPECT_NE(copyFields, armFields_);
  EXPECT_EQ(copyFields->sceneObject().name(), "Arm (Clone)");
  EXPECT_EQ(copyFields->fields.target.get(), outside_);     // outside the copied subtree
  EXPECT_EQ(copyFields->fields.peer.get(), bossFields_);    // the root is outside this copy: kept

  Probe* handCopy = Instantiate(*handProbe_);
  ASSERT_NE(handCopy, nullptr);
  EXPECT_EQ(handCopy->value, 22);
}

TEST_F(InstantiateTest, CopiesOfLiveObjectsGoIntoTheirSceneAndSkipUnregisteredTypes) {
  SceneObject* live = engine_.scene().CreateObject("Live");
  Unregistered* unregistered = live->AddComponent<Unregistered>();
  auto* fields = live->AddComponent<Everything>();
  fields->fields.target = outside_;
  fields->fields.part = unregistered;  // inside the original, but it has no copy
  auto* probe = live->AddComponent<Probe>();
  probe->value = 3;
  probe->partner = live;
  SceneObject* child = engine_.scene().CreateObject("Child", &live->transform());
  Probe* doomed = child->AddComponent<Probe>();
  engine_.scene().Destroy(doomed);  // destroyed but not yet gone: not copied
  ProbeEvents().clear();

  LogCapture log;
  SceneObject* copy = Instantiate(*live);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(&copy->scene(), &engine_.scene());
  // Three components were added to the original; the unregistered one is missing here.
  ASSERT_EQ(copy->components().size(), 2u);
  EXPECT_EQ(copy->GetComponent<Probe>()->partner.get(), copy);
  EXPECT_EQ(copy->GetComponent<Everything>()->fields.target.get(), outside_);
  // The field becomes null and does not fall back to the original's component, so the copy holds
  // no link into the object it was made from.
  EXPECT_EQ(copy->GetComponent<Everything>()->fields.part.get(), nullptr);
  EXPECT_EQ(copy->transform().GetChild(0)->sceneObject().components().size(), 0u);
  EXPECT_EQ(log.Count(LogLevel::Warning, "\"Unregistered\" is not registered"), 1);

  // A copy of a copy names both suffixes: the name still contains the original's.
  EXPECT_EQ(Instantiate(*copy)->name(), "Live (Clone) (Clone)");
}

TEST_F(InstantiateTest, TemplatesFromFilesCopyLikeBuiltOnes) {
  // Partner 2 names the child that appears later in the text, so loading has to resolve a forward
  // reference before the tree can be copied.
  Json document = Json::parse(R"({"objects": [{"id": 1, "name": "Bullet", "active": false,
      "components": [{"type": "Probe", "label": "bullet", "value": 9, "partner": 2}],
      "children": [{"id": 2, "name": "Trail"}]}]})");
  DataReport report;
  std::shared_ptr<Prefab> prefab = Prefab::FromJson(document, templates_, "Bullet", report);
  ASSERT_TRUE(prefab && prefab->root());
  EXPECT_TRUE(report.empty());
  SceneObject* copy = Instantiate(*prefab->root());
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->activeSelf());
  Probe* probe = copy->GetComponent<Probe>();
  EXPECT_EQ(probe->value, 9);
  EXPECT_EQ(probe->partner.get(), &copy->transform().GetChild(0)->sceneObject());
  EXPECT_TRUE(ProbeEvents().empty());

  // Dropping the template frees its objects; copies live on.
  Handle<SceneObject> root = prefab->root();
  // The test holds no other owner of the prefab. A handle can still be asked after its object is
  // gone, which a raw pointer could not.
  prefab.reset();
  EXPECT_FALSE(root);
  EXPECT_EQ(copy->GetComponent<Probe>()->value, 9);
}

// Uses plain TEST, since the fixture would bring an engine with it.
TEST(InstantiateWithoutEngineTest, ATemplateNeedsARunningEngine) {
  RegisterTestTypes();
  Scene templates;
  templates.SetDormant(true);
  SceneObject* t = templates.CreateObject("T");
  LogCapture log;
  // Without an engine there is no default scene to copy into; the call logs an error and returns
  // null.
  EXPECT_EQ(Instantiate(*t), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error, "no running engine"), 1);
  // A scene can still be named explicitly (tools, validators).
  Scene target;
  SceneObject* copy = InstantiateInScene(*t, target);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(&copy->scene(), &target);
}

}  // namespace
