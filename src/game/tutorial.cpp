/*
 * Shows one of two drawn gestures with its instruction and runs the overlay through its active
 * flag. ShowTutorial stores the step and switches the object on, OnEnable then fills in the text
 * and picture and starts the animator, and DisableTutorial sends the trigger whose clip ends in a
 * call to DisableComplete. The layout index from GetLoopIdx selects the label, the picture and the
 * animator's loop, so the three have to keep the same order. Build and the animation code also
 * share object names and positions.
 */
#include "src/game/tutorial.h"

#include "engine/anim/animation_clip.h"
#include "engine/core/scene_object.h"
#include "src/game/level_assets.h"
#include "src/game/player_data_util.h"
#include "src/ui/ui_builder.h"
#include "src/ui/ui_icons.h"

namespace trickshot {

using namespace engine;

std::string Tutorial::GetText(BulletType step) {
  switch (step) {
    case BulletType::Grenade: return "向上拖动以扩展手榴弹射程";
    case BulletType::RocketLauncher: return "火箭弹撞击时爆炸";
    case BulletType::Katana: return "在近战中使用武士刀";
    default: return "拖动瞄准";
  }
}

int Tutorial::GetLoopIdx(BulletType step) { return step == BulletType::Grenade ? 1 : 0; }

void Tutorial::SetText(BulletType step) {
  const std::string words = GetText(step);
  const int shown = GetLoopIdx(step);
  for (size_t i = 0; i < text.size(); ++i)
    if (Text* t = text[i].get()) {
      t->text = words;
      t->sceneObject().SetActive(int(i) == shown);
    }
}

void Tutorial::SetGFX(BulletType step) {
  const int shown = GetLoopIdx(step);
  for (size_t i = 0; i < gfx.size(); ++i)
    if (SceneObject* g = gfx[i].get()) g->SetActive(int(i) == shown);
}

void Tutorial::ShowTutorial(BulletType step) {
  tutorialStep = step;
  // Switching on an object that is already on would not bring an OnEnable, so it is called
  // directly. tutorialStep has to be set first, as OnEnable reads it.
  if (sceneObject().activeSelf()) OnEnable();  // already on: start over with the new step
  else sceneObject().SetActive(true);
}

void Tutorial::HideTutorial() { sceneObject().SetActive(false); }

void Tutorial::DisableTutorial() {
  // Without an animator no clip would call DisableComplete, so the overlay goes off at once.
  if (Animator* a = animator.get()) a->SetTrigger("Disable");
  else HideTutorial();
}

void Tutorial::DisableComplete() { HideTutorial(); }

void Tutorial::OnEnable() {
  SetText(tutorialStep);
  SetGFX(tutorialStep);
  if (Animator* a = animator.get()) {
    a->Stop();
    // A Disable trigger left over from before would take the transition from any state and send
    // the overlay out as soon as it came in.
    a->ResetTrigger("Disable");
    a->Play("Tutorial_FlyIn", -1, 0);
    a->SetInt("Loop", GetLoopIdx(tutorialStep));
  }
}

void Tutorial::OnDisable() {
  if (Animator* a = animator.get()) a->Stop();
}

std::optional<BulletType> Tutorial::StepForLevel(int selectedLevelIdx, int loopedLevelIdx) {
  if (selectedLevelIdx == 0) return BulletType::Bullet;
  const LevelAssets* assets = LevelAssets::Instance();
  if (!assets || !LevelAssets::UseNewWeapons()) return std::nullopt;
  // The weapon whose first level of the funnel this is (derived from the levels' shot lists).
  const BulletType t = assets->GetUnlockBulletAtLevel(loopedLevelIdx);
  // weaponUnlockLevels is searched with the selected index, while the weapon was looked up with
  // the looped one, and a hint needs both to agree. With 5 in the list, level 5 sets the flag and
  // a Grenade from the lookup is returned; level 6, if not listed, gives none.
  bool unlockLevel = false;
  for (int level : assets->weaponUnlockLevels)
    if (level == selectedLevelIdx) {
      unlockLevel = level >= 1;
      break;
    }
  // This relies on the order of BulletType: Grenade must stay ahead of the other weapons that have
  // a hint of their own.
  if (int(t) >= int(BulletType::Grenade) && unlockLevel) return t;
  return std::nullopt;
}

// The key is made from the weapon's name, so changing what BulletTypeName returns for a weapon
// makes its hint count as unseen again.
bool Tutorial::WasSeen(BulletType step) { return PlayerDataUtil::GetBool(SeenKey(step), false); }
void Tutorial::MarkSeen(BulletType step) { PlayerDataUtil::SetBool(SeenKey(step), true); }

void Tutorial::DeclareMethods(MethodTable& m) {
  Behaviour::DeclareMethods(m);
  // The event at the end of the way-out clip finds the method by this string, so it must match the
  // one given to AddEvent.
  m.Add("DisableComplete", [this] { DisableComplete(); });
}

void Tutorial::Reflect(FieldVisitor& v) {
  v.Field("animator", animator);
  v.Field("gfx", gfx);
}

namespace {

constexpr float kFlyIn = 0.45f, kLoop = 1.6f, kOut = 0.3f;
constexpr float kRestY = 520;  // where the overlay sits, up from the bottom of the screen

// A loop that presses at `from`, drags to `to` and lifts off, along one axis of `path`.
void DragLoop(AnimationClip& clip, const std::string& path, const char* axis, float from, float to) {
  // The hand waits 0.25 s, moves for 0.8 s and then holds; for Gfx0 that is 340 units, from -150
  // to 190, at an average of 425 units per second.
  clip.SetCurve(path + "/Hand", "RectTransform", std::string("anchoredPosition.") + axis,
                AnimationCurve({Keyframe(0, from), Keyframe(0.25f, from), Keyframe(1.05f, to), Keyframe(kLoop, to)}));
  const AnimationCurve press({Keyframe(0, 1.15f), Keyframe(0.25f, 0.92f), Keyframe(1.05f, 0.92f), Keyframe(1.3f, 1.15f),
                              Keyframe(kLoop, 1.15f)});
  clip.SetCurve(path + "/Hand", kTransformTypeName, "localScale.x", press);
  clip.SetCurve(path + "/Hand", kTransformTypeName, "localScale.y", press);
  // Opacity is 0 from 1.45 s to the end at 1.6 s and again at the start, which hides the hand's
  // jump from `to` back to `from` when the clip repeats.
  const AnimationCurve fade({Keyframe(0, 0), Keyframe(0.15f, 1), Keyframe(1.2f, 1), Keyframe(1.45f, 0), Keyframe(kLoop, 0)});
  clip.SetCurve(path + "/Hand", "Image", "color.a", fade);
}

std::shared_ptr<AnimatorController> TutorialAnimations() {
  static const auto controller = [] {
    auto c = std::make_shared<AnimatorController>();
    c->AddParameter("Loop", AnimatorParameterType::Int);
    c->AddParameter("Disable", AnimatorParameterType::Trigger);
    auto flyIn = std::make_shared<AnimationClip>("Tutorial_FlyIn");
    flyIn->length = kFlyIn;
    flyIn->SetCurve("", "CanvasGroup", "alpha", AnimationCurve({Keyframe(0, 0), Keyframe(kFlyIn * 0.6f, 1), Keyframe(kFlyIn, 1)}));
    flyIn->SetCurve("", "RectTransform", "anchoredPosition.y",
                    AnimationCurve({Keyframe(0, kRestY - 260, 1200, 1200), Keyframe(kFlyIn, kRestY, 0, 0)}));
    auto loop0 = std::make_shared<AnimationClip>("Tutorial_Loop0");
    loop0->length = kLoop;
    DragLoop(*loop0, "Gfx0", "x", -150, 190);
    auto loop1 = std::make_shared<AnimationClip>("Tutorial_Loop1");
    loop1->length = kLoop;
    DragLoop(*loop1, "Gfx1", "y", -110, 130);
    auto out = std::make_shared<AnimationClip>("Tutorial_Disable");
    out->length = kOut;
    out->SetCurve("", "CanvasGroup", "alpha", AnimationCurve({Keyframe(0, 1), Keyframe(kOut, 0)}));
    out->AddEvent(kOut, "DisableComplete");
    c->AddState("Tutorial_FlyIn", flyIn);
    c->AddState("Tutorial_Loop0", loop0, true);
    c->AddState("Tutorial_Loop1", loop1, true);
    c->AddState("Tutorial_Disable", out);
    c->defaultState = "Tutorial_FlyIn";
    // Both transitions wait for the full fly-in, exitTime 1, and the Loop value lets one of them
    // through: 0 leads to Tutorial_Loop0 and 1 to Tutorial_Loop1. Any other value would leave the
    // overlay in the fly-in state.
    for (int i = 0; i < 2; ++i) {
      AnimatorTransition& t = c->AddTransition("Tutorial_FlyIn", "Tutorial_Loop" + std::to_string(i));
      t.hasExitTime = true;
      t.exitTime = 1;
      t.duration = 0;
      t.conditions.push_back({"Loop", ConditionMode::Equals, float(i)});
    }
    AnimatorTransition& disable = c->AddTransition(std::string(kAnyState), "Tutorial_Disable");
    disable.conditions.push_back({"Disable", ConditionMode::If, 0});
    disable.duration = 0;
    return c;
  }();
  return controller;
}

// A drawn gesture: the track the finger follows, its start dot, an arrow at its end and the hand.
SceneObject* Gesture(Transform* parent, const std::string& name, bool upwards) {
  using namespace ui;
  SceneObject* g = Node(name, parent, {0.5f, 1}, {0, -170}, {600, 320});
  const Vec2 along = upwards ? Vec2(0, 1) : Vec2(1, 0);
  // These ends must equal the ones given to DragLoop, or the hand would leave its track. Sideways,
  // the track's centre is (-150 + 190) / 2 = 20 and its length 340; upwards they are 10 and 240.
  const float from = upwards ? -110.0f : -150.0f, to = upwards ? 130.0f : 190.0f;
  SceneObject* track = Node("Track", &g->transform(), {0.5f, 0.5f}, along * ((from + to) * 0.5f),
                            upwards ? Vec2(18, to - from) : Vec2(to - from, 18));
  AddImage(track, Color(1, 1, 1, 0.45f), 9);
  SceneObject* dot = Node("Start", &g->transform(), {0.5f, 0.5f}, along * from, {56, 56});
  AddImage(dot, Color(1, 1, 1, 0.8f))->shape = ImageShape::Circle;
  SceneObject* arrow = Node("Arrow", &g->transform(), {0.5f, 0.5f}, along * (to + 34), {84, 84});
  AddIcon(arrow, IconSprite(Icon::Back), Color(1, 1, 1, 0.9f));
  arrow->transform().SetLocalEulerAngles({0, 0, upwards ? -90.0f : 180.0f});  // the back arrow turned forward
  // The hand: its fingertip (the top of the icon) on the track.
  SceneObject* hand = Node("Hand", &g->transform(), {0.5f, 0.5f}, along * from, {210, 210});
  RectOf(*hand).pivot = {0.42f, 0.92f};
  AddIcon(hand, IconSprite(Icon::Hand), Color::White());
  SceneObject* shade = Node("Shade", &hand->transform(), {0.5f, 0.5f}, {7, -7}, {210, 210});
  AddIcon(shade, IconSprite(Icon::Hand), Color(0, 0, 0, 0.35f));
  shade->transform().SetAsFirstSibling();
  return g;
}

}  // namespace

Tutorial* Tutorial::Build(Transform* parent) {
  using namespace ui;
  SceneObject* root = Node("Tutorial", parent, {0.5f, 0}, {0, kRestY}, {940, 520});
  // Off before the component is added, so the overlay first comes on through ShowTutorial, when
  // the animator, pictures and labels below are in place.
  root->SetActive(false);
  AddScreenAnimator(root, TutorialAnimations());
  auto* tutorial = root->AddComponent<Tutorial>();
  tutorial->animator = root->GetComponent<Animator>();
  // The order is the layout index, and the names Gfx0 and Gfx1 are part of the curve paths in the
  // loop clips.
  tutorial->gfx = {Gesture(&root->transform(), "Gfx0", false), Gesture(&root->transform(), "Gfx1", true)};
  SceneObject* backing = Node("TextBacking", &root->transform(), {0.5f, 0}, {0, 80}, {940, 150});
  AddImage(backing, Color(0, 0, 0, 0.55f), 44);
  for (size_t i = 0; i < 2; ++i) {
    SceneObject* label = Fill("Text" + std::to_string(i), &backing->transform());
    Text* t = AddText(label, "", kBodySize + 4, Color::White());
    t->bestFit = true;
    t->maxSize = int(kBodySize + 4);
    t->minSize = 36;
    tutorial->text[i] = t;
  }
  return tutorial;
}

}  // namespace trickshot
