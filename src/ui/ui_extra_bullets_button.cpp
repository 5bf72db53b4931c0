/*
 * Runs a button that offers itself for six seconds, with a bar that drains and a second control
 * that appears late. EnableButton shows the object and starts the countdown, Update drives the bar
 * and detects the end, and HideButton takes the object away. The animator closes the loop: the
 * scale-down clip calls HideButton by name through the method table. Build assembles the objects
 * and leaves the root inactive until EnableButton is called.
 */
#include "src/ui/ui_extra_bullets_button.h"

#include "engine/anim/animation_clip.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "src/ui/localization.h"
#include "src/ui/ui_builder.h"

namespace trickshot {

using namespace engine;

void UI_ExtraBulletsButton::OnEnable() {
  // It starts hidden: a screen action shows it (EnableButton).
  if (!enabling_) sceneObject().SetActive(false);
}

void UI_ExtraBulletsButton::EnableButton() {
  // Activating the object can run OnEnable, which hides it again unless this flag is set. The flag
  // is cleared right after, so an activation from elsewhere still ends hidden.
  enabling_ = true;
  sceneObject().SetActive(true);
  enabling_ = false;
  timer = kSeconds;
  counting_ = true;
  if (SceneObject* r = retrybutton.get()) r->SetActive(false);
  // Playing from time 0 starts on the key with scale 1, which also undoes the scale of 0 that
  // ButtonScaleDown ends on.
  if (Animator* a = GetComponent<Animator>()) a->Play("ScalePulse", -1, 0);
}

void UI_ExtraBulletsButton::Update() {
  if (!counting_) return;
  timer -= Time::unscaledDeltaTime();  // the button counts while the game stands still behind it
  // The last frame takes the timer below zero, so the fill is clamped; at 3 seconds left it is 3 /
  // 6 = 0.5.
  if (Image* bar = timerBar.get()) bar->SetFillAmount(std::max(0.0f, timer / kSeconds));
  if (timer < 4)
    if (SceneObject* r = retrybutton.get(); r && !r->activeSelf()) r->SetActive(true);
  if (timer < 0) {
    // Cleared first, so the next Update returns early and the scale-down is started only once.
    // Without an animator no clip event would come, so the button hides directly.
    counting_ = false;
    if (Animator* a = GetComponent<Animator>()) a->Play("ButtonScaleDown", -1, 0);
    else HideButton();
  }
}

void UI_ExtraBulletsButton::HideButton() {
  counting_ = false;
  sceneObject().SetActive(false);
}

void UI_ExtraBulletsButton::DeclareMethods(MethodTable& m) {
  Behaviour::DeclareMethods(m);
  m.Add("EnableButton", [this] { EnableButton(); });
  m.Add("HideButton", [this] { HideButton(); });
}

UI_ExtraBulletsButton* UI_ExtraBulletsButton::Build(Transform* parent, Vec2 position, SceneObject* retry) {
  using namespace ui;
  SceneObject* root = Node("ExtraBulletsButton", parent, {0.5f, 0.5f}, position, {700, 190});
  Button* button = AddButton(&root->transform(), "Button", {0.5f, 1}, {0, -75}, {700, 150}, palette::kGold,
                             Localization::GetString("ExtraBullets"), kBodySize);
  (void)button;
  SceneObject* track = Node("TimerTrack", &root->transform(), {0.5f, 0}, {0, 12}, {600, 24});
  AddImage(track, palette::kTrack, 12);
  SceneObject* fill = Fill("TimerBar", &track->transform());
  Image* bar = AddImage(fill, palette::kStop, 12);
  bar->type = ImageType::Filled;
  bar->fillMethod = FillMethod::Horizontal;
  // Its clip player: a pulse while the time runs, a scale-down when it is up (which hides it).
  static const auto controller = [] {
    auto pulse = std::make_shared<AnimationClip>("ScalePulse");
    pulse->length = 0.8f;
    // The beat begins and ends at scale 1, so playing it again straight away shows no jump.
    const AnimationCurve beat({Keyframe(0, 1), Keyframe(0.4f, 1.06f), Keyframe(0.8f, 1)});
    pulse->SetCurve("", kTransformTypeName, "localScale.x", beat);
    pulse->SetCurve("", kTransformTypeName, "localScale.y", beat);
    auto down = std::make_shared<AnimationClip>("ButtonScaleDown");
    down->length = 0.25f;
    const AnimationCurve shrink({Keyframe(0, 1), Keyframe(0.25f, 0)});
    down->SetCurve("", kTransformTypeName, "localScale.x", shrink);
    down->SetCurve("", kTransformTypeName, "localScale.y", shrink);
    // The event sits at the clip's full length, so the object is hidden only once it has shrunk to
    // nothing. The name must match the one added in DeclareMethods.
    down->AddEvent(0.25f, "HideButton");
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Idle");
    c->AddState("ScalePulse", pulse, true);
    c->AddState("ButtonScaleDown", down);
    c->defaultState = "Idle";
    return c;
  }();
  auto* animator = root->AddComponent<Animator>();
  animator->updateMode = AnimatorUpdateMode::UnscaledTime;
  animator->SetController(controller);
  root->SetActive(false);
  auto* extra = root->AddComponent<UI_ExtraBulletsButton>();
  extra->timerBar = bar;
  extra->retrybutton = retry;
  return extra;
}

}  // namespace trickshot
