/*
 * Assembles the game's UI objects in code. Node and Fill create and place an object, the Add
 * functions put images, texts, buttons and switches on it, and MakePage and MakePopup combine them
 * into a screen root that is handed back inactive. The animation functions build controllers whose
 * curves find their targets by child path, so a name such as "Window" must be the same in the tree
 * and in the clips. The popup, panel, fade and pulse controllers are created at first use and then
 * shared, so a change to one reaches all its users.
 */
#include "src/ui/ui_builder.h"

#include "engine/anim/animation_clip.h"
#include "engine/core/scene_object.h"
#include "src/audio/click_sounds.h"
#include "src/ui/ui_icons.h"

namespace trickshot::ui {

using namespace engine;

SceneObject* Node(const std::string& name, Transform* parent, Vec2 anchor, Vec2 position, Vec2 size) {
  SceneObject* o = CreateUIObject(name, parent);
  RectTransform& rt = RectOf(*o);
  // Both anchors on one point make sizeDelta the object's real size, independent of how large the
  // parent is.
  rt.anchorMin = rt.anchorMax = anchor;
  rt.anchoredPosition = position;
  rt.sizeDelta = size;
  return o;
}

SceneObject* Fill(const std::string& name, Transform* parent) {
  SceneObject* o = CreateUIObject(name, parent);
  RectOf(*o).Stretch();
  return o;
}

Image* AddImage(SceneObject* o, const Color& color, float cornerRadius, bool raycast) {
  auto* image = o->AddComponent<Image>();
  image->color = color;
  // A radius of 0 leaves the shape as it is; callers that want a circle set it on the returned
  // image.
  if (cornerRadius > 0) {
    image->shape = ImageShape::RoundedRect;
    image->cornerRadius = cornerRadius;
  }
  image->raycastTarget = raycast;
  return image;
}

Image* AddIcon(SceneObject* o, SpritePtr sprite, const Color& color) {
  auto* image = o->AddComponent<Image>();
  image->sprite = std::move(sprite);
  image->color = color;
  image->preserveAspect = true;
  // Lets a tap on the glyph reach the button's disc beneath it.
  image->raycastTarget = false;
  return image;
}

Text* AddText(SceneObject* o, const std::string& text, float size, const Color& color, bool bold, TextAnchor anchor) {
  auto* t = o->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->bold = bold;
  t->alignment = anchor;
  t->wrap = false;
  return t;
}

Button* AddButton(Transform* parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size, const Color& color,
                  const std::string& caption, float textSize) {
  // Enlarged before anything is derived from the size: a height of 100 becomes 130, and the corner
  // radius below is then 65, half the final height, which makes the ends round.
  size.y = std::max(size.y, kMinTouch);
  size.x = std::max(size.x, kMinTouch);
  SceneObject* o = Node(name, parent, anchor, position, size);
  AddImage(o, color, size.y * 0.5f, true);
  auto* button = o->AddComponent<Button>();
  o->AddComponent<ButtonClickSound>();
  SceneObject* label = Fill("Label", &o->transform());
  AddText(label, caption, textSize, Color::White());
  return button;
}

Button* AddIconButton(Transform* parent, const std::string& name, Vec2 anchor, Vec2 position, float diameter,
                      const Color& color, SpritePtr icon, const Color& iconColor) {
  // Also comes first because the icon follows the final diameter: 100 becomes 130 and the glyph
  // 130 * 0.56 = 72.8 units.
  diameter = std::max(diameter, kMinTouch);
  SceneObject* o = Node(name, parent, anchor, position, {diameter, diameter});
  Image* disc = AddImage(o, color, 0, true);
  disc->shape = ImageShape::Circle;
  auto* button = o->AddComponent<Button>();
  o->AddComponent<ButtonClickSound>();
  SceneObject* glyph = Node("Icon", &o->transform(), {0.5f, 0.5f}, {0, 0}, Vec2(diameter * 0.56f));
  AddIcon(glyph, std::move(icon), iconColor);
  return button;
}

Toggle* AddSwitch(Transform* parent, const std::string& name, Vec2 position, const std::string& caption, float width) {
  // The caption takes 0.6 of the width and the track 230 units, so the two stay apart from a width
  // of 575 up (575 * 0.6 = 345, plus 230).
  SceneObject* row = Node(name, parent, {0.5f, 0.5f}, position, {width, kMinTouch + 10});
  SceneObject* label = Node("Caption", &row->transform(), {0, 0.5f}, {0, 0}, {width * 0.6f, kMinTouch});
  RectOf(*label).pivot = {0, 0.5f};
  AddText(label, caption, kBodySize + 4, palette::kInk, true, TextAnchor::MiddleLeft);

  // The switch itself: a green track with the knob on the right ("开", the feature is on)...
  const Vec2 track(230, kMinTouch);
  // The centre is moved left by half the track, 115 units, so the track's right end meets the
  // row's edge.
  SceneObject* sw = Node("Switch", &row->transform(), {1, 0.5f}, {-track.x * 0.5f, 0}, track);
  AddImage(sw, palette::kGo, track.y * 0.5f, true);
  auto* toggle = sw->AddComponent<Toggle>();
  toggle->transition = Transition::None;
  sw->AddComponent<ButtonClickSound>()->soundName = std::string(SoundNames::ButtonToggle);
  // The knob is 130 - 24 = 106 units across, 12 short of the track's edge all round. Its centre
  // lies 65 units from the right end, which is the centre of the rounded cap.
  SceneObject* knob = Node("Knob", &sw->transform(), {1, 0.5f}, {-track.y * 0.5f, 0}, Vec2(track.y - 24));
  AddImage(knob, Color::White())->shape = ImageShape::Circle;
  // The word gets the part that the knob leaves free: 230 - 130 = 100 units wide, centred 50 units
  // from the left end.
  SceneObject* on = Node("State", &sw->transform(), {0, 0.5f}, {(track.x - track.y) * 0.5f, 0}, {track.x - track.y, track.y});
  AddText(on, "开", kBodySize - 4, Color::White());
  // ...covered, while the toggle is on (the feature switched off), by a grey track with the knob left.
  SceneObject* off = Fill("Off", &sw->transform());
  // Takes no touches, so a tap on the grey cover reaches the toggle's own track below it.
  Image* offTrack = AddImage(off, palette::kQuiet, track.y * 0.5f);
  off->SetActive(false);
  SceneObject* offKnob = Node("Knob", &off->transform(), {0, 0.5f}, {track.y * 0.5f, 0}, Vec2(track.y - 24));
  AddImage(offKnob, Color::White())->shape = ImageShape::Circle;
  SceneObject* offState = Node("State", &off->transform(), {1, 0.5f}, {-(track.x - track.y) * 0.5f, 0},
                               {track.x - track.y, track.y});
  AddText(offState, "关", kBodySize - 4, Color::White());
  (void)offTrack;
  // Starts with the feature on. Callers with a stored setting must set the toggle themselves,
  // remembering that its value is the reverse of the feature's.
  toggle->SetIsOnWithoutNotify(false);
  // Copies the toggle's state in LateUpdate instead of listening to it, so a change made with
  // SetIsOnWithoutNotify shows as well.
  auto* look = sw->AddComponent<SwitchLook>();
  look->toggle = toggle;
  look->offLook = off;
  return toggle;
}

Image* AddStarSlot(Transform* parent, const std::string& name, Vec2 anchor, Vec2 position, float size,
                   const Color& slotColor) {
  SceneObject* slot = Node(name, parent, anchor, position, Vec2(size));
  AddIcon(slot, IconSprite(Icon::StarOutline), slotColor);
  SceneObject* star = Fill("Star", &slot->transform());
  return AddIcon(star, IconSprite(Icon::StarGold), Color::White());
}

PageParts MakePage(Transform* parent, const std::string& name, const std::string& title) {
  PageParts p;
  p.root = Fill(name, parent);
  // Switched off before the animator is added, so the opening does not play while the tree is
  // still being put together.
  p.root->SetActive(false);
  AddScreenAnimator(p.root, PanelAnimations());
  Transform* top = &p.root->transform();
  // Made first so that it lies behind the title band and whatever the caller adds.
  SceneObject* backing = Fill("Backing", top);
  RectOf(*backing).sizeDelta = {600, 900};  // past the safe frame
  AddImage(backing, palette::kBand, 0, true);
  p.band = Node("TitleBand", top, {0.5f, 1}, {0, 0}, {1080, 240});
  RectOf(*p.band).pivot = {0.5f, 1};
  AddImage(p.band, palette::kMenuTop);
  // The band's colour reaches up under a notch.
  SceneObject* above = Node("Above", &p.band->transform(), {0.5f, 1}, {0, 0}, {1600, 300});
  // The pivot on its bottom edge makes this strip rise 300 units from the band's top edge instead
  // of covering the band.
  RectOf(*above).pivot = {0.5f, 0};
  AddImage(above, palette::kMenuTop);
  SceneObject* label = Node("Title", &p.band->transform(), {0.5f, 0.5f}, {0, 0}, {640, 160});
  AddText(label, title, kTitleSize, Color::White());
  p.back = AddIconButton(&p.band->transform(), "BackButton", {0, 0.5f}, {110, 0}, 140, Color(1, 1, 1, 0.16f),
                         IconSprite(Icon::Back), Color::White());
  return p;
}

PopupParts MakePopup(Transform* parent, const std::string& name, Vec2 cardSize, const Color& cardColor,
                     const Color& bandColor, const std::string& title) {
  PopupParts p;
  p.root = Fill(name, parent);
  p.root->SetActive(false);
  AddScreenAnimator(p.root, PopupAnimations());
  // Made before the card, so it dims what lies behind the popup but not the card itself.
  SceneObject* dim = Fill("Dim", &p.root->transform());
  RectOf(*dim).sizeDelta = {600, 900};  // past the safe frame, over notch and home bar
  AddImage(dim, palette::kDim, 0, true);
  p.window = Node("Window", &p.root->transform(), {0.5f, 0.5f}, {0, 0}, cardSize);
  AddImage(p.window, cardColor, 56, true);
  p.band = Node("TitleBand", &p.window->transform(), {0.5f, 1}, {0, 0}, {cardSize.x, 200});
  RectOf(*p.band).pivot = {0.5f, 1};
  AddImage(p.band, bandColor, 56);
  // Leaves 150 units free on either side of the title: a card 900 wide gives it 600.
  SceneObject* label = Node("Title", &p.band->transform(), {0.5f, 0.5f}, {0, 0}, {cardSize.x - 300, 180});
  p.title = AddText(label, title, kTitleSize, Color::White());
  // A title too long for that width shrinks from 96 down to 48 at the least.
  p.title->bestFit = true;
  p.title->maxSize = int(kTitleSize);
  p.title->minSize = 48;
  return p;
}

Animator* AddScreenAnimator(SceneObject* root, std::shared_ptr<AnimatorController> controller) {
  // The open and close clips drive the alpha of a CanvasGroup on this object, so one must exist; a
  // group already there is kept.
  if (!root->GetComponent<CanvasGroup>()) root->AddComponent<CanvasGroup>();
  auto* animator = root->AddComponent<Animator>();
  // Real time lets a screen open and close while game time is slowed or stopped.
  animator->updateMode = AnimatorUpdateMode::UnscaledTime;
  animator->SetController(std::move(controller));
  return animator;
}

namespace {

// A curve through (0, from) and (seconds, to) that eases out (fast start, soft landing).
AnimationCurve EaseOut(float seconds, float from, float to) {
  // Starts at twice the average speed and ends at rest, which makes the curve a plain parabola
  // without overshoot. From -420 to 0 in 0.3 seconds the average is 1400 units a second, so the
  // slope is 2800. The seconds must not be 0.
  const float slope = 2.0f * (to - from) / seconds;
  return AnimationCurve({Keyframe(0, from, slope, slope), Keyframe(seconds, to, 0, 0)});
}
// Eases in (soft start, fast end).
AnimationCurve EaseIn(float seconds, float from, float to) {
  // The mirror of EaseOut, with the slope on the last key: a fade from 1 to 0 in 0.22 seconds ends
  // at about -9.1 a second.
  const float slope = 2.0f * (to - from) / seconds;
  return AnimationCurve({Keyframe(0, from, 0, 0), Keyframe(seconds, to, slope, slope)});
}

std::shared_ptr<AnimationClip> Clip(const std::string& name, float seconds, const std::string& endEvent) {
  auto clip = std::make_shared<AnimationClip>(name);
  clip->length = seconds;
  // Placed at the clip's full length, so the screen is told only after the last curve has
  // finished, even where another curve is shorter.
  clip->AddEvent(seconds, endEvent);
  return clip;
}

// No transition joins the two states, so nothing leads from open to closed by itself; a state
// other than the default has to be played by name.
std::shared_ptr<AnimatorController> TwoStates(const std::string& open, std::shared_ptr<AnimationClip> openClip,
                                              const std::string& close, std::shared_ptr<AnimationClip> closeClip) {
  auto c = std::make_shared<AnimatorController>();
  c->AddState(open, std::move(openClip));
  c->AddState(close, std::move(closeClip));
  c->defaultState = open;  // re-enabling the animator starts the open look, never the closed one
  return c;
}

}  // namespace

Animator* AddPulseAnimator(SceneObject* icon) {
  static const auto controller = [] {
    auto pulse = std::make_shared<AnimationClip>("BulletIconPulse");
    // Begins and ends at 1, so the 0.6 second loop repeats without a jump.
    const AnimationCurve scale({Keyframe(0, 1), Keyframe(0.3f, 1.2f), Keyframe(0.6f, 1)});
    pulse->SetCurve("", kTransformTypeName, "localScale.x", scale);
    pulse->SetCurve("", kTransformTypeName, "localScale.y", scale);
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Idle");
    c->AddState("BulletIconPulse", pulse, true);
    c->defaultState = "Idle";
    return c;
  }();
  auto* animator = icon->AddComponent<Animator>();
  animator->updateMode = AnimatorUpdateMode::UnscaledTime;
  animator->SetController(controller);
  return animator;
}

// Builds a new controller on each call, because the state and trigger names differ from caller to
// caller.
Animator* AddPopAnimator(SceneObject* o, const std::string& state, const std::string& trigger) {
  auto pop = std::make_shared<AnimationClip>(state);
  const AnimationCurve scale({Keyframe(0, 0.4f, 6, 6), Keyframe(0.25f, 1.25f), Keyframe(0.45f, 1)});
  pop->SetCurve("", kTransformTypeName, "localScale.x", scale);
  pop->SetCurve("", kTransformTypeName, "localScale.y", scale);
  auto c = std::make_shared<AnimatorController>();
  c->AddState("Idle");
  c->AddState(state, pop);
  c->defaultState = "Idle";
  c->AddParameter(trigger, AnimatorParameterType::Trigger);
  AnimatorTransition& t = c->AddTransition(std::string(kAnyState), state);
  t.conditions.push_back({trigger, ConditionMode::If, 0});
  // No blending, so the pop starts at its first key, 0.4 of full size, at once.
  t.duration = 0;
  // Lets a trigger set during a pop start it again from the beginning.
  t.canTransitionToSelf = true;
  auto* animator = o->AddComponent<Animator>();
  animator->updateMode = AnimatorUpdateMode::UnscaledTime;
  animator->SetController(c);
  return animator;
}

std::shared_ptr<AnimatorController> PopupAnimations() {
  static const auto controller = [] {
    auto open = Clip("PopupSlideOpen", kPopupOpenSeconds, "OpenAnimationComplete");
    // The alpha belongs to the root, so dim and card fade together. It is complete after 0.3 * 0.6
    // = 0.18 seconds, while the card is still sliding.
    open->SetCurve("", "CanvasGroup", "alpha", EaseOut(kPopupOpenSeconds * 0.6f, 0, 1));
    open->SetCurve("Window", "RectTransform", "anchoredPosition.y", EaseOut(kPopupOpenSeconds, -420, 0));
    open->SetCurve("Window", kTransformTypeName, "localScale.x", EaseOut(kPopupOpenSeconds, 0.9f, 1));
    open->SetCurve("Window", kTransformTypeName, "localScale.y", EaseOut(kPopupOpenSeconds, 0.9f, 1));
    auto close = Clip("PopupSlideClosed", kPopupCloseSeconds, "CloseAnimationComplete");
    close->SetCurve("", "CanvasGroup", "alpha", EaseIn(kPopupCloseSeconds, 1, 0));
    close->SetCurve("Window", "RectTransform", "anchoredPosition.y", EaseIn(kPopupCloseSeconds, 0, -320));
    close->SetCurve("Window", kTransformTypeName, "localScale.x", EaseIn(kPopupCloseSeconds, 1, 0.92f));
    close->SetCurve("Window", kTransformTypeName, "localScale.y", EaseIn(kPopupCloseSeconds, 1, 0.92f));
    return TwoStates("PopupSlideOpen", open, "PopupSlideClosed", close);
  }();
  return controller;
}

std::shared_ptr<AnimatorController> PanelAnimations() {
  static const auto controller = [] {
    auto open = Clip("PanelFadeOpen", kPanelFadeSeconds, "OpenAnimationComplete");
    open->SetCurve("", "CanvasGroup", "alpha", EaseOut(kPanelFadeSeconds, 0, 1));
    auto close = Clip("PanelFadeClosed", kPanelFadeSeconds, "CloseAnimationComplete");
    close->SetCurve("", "CanvasGroup", "alpha", EaseIn(kPanelFadeSeconds, 1, 0));
    return TwoStates("PanelFadeOpen", open, "PanelFadeClosed", close);
  }();
  return controller;
}

// Linear both ways, so the cover changes at a steady rate: after 0.175 of the 0.35 seconds either
// clip stands at an alpha of 0.5.
std::shared_ptr<AnimatorController> FadeAnimations() {
  static const auto controller = [] {
    auto open = Clip("FadeOutOpen", kFadeSeconds, "OpenAnimationComplete");
    open->SetCurve("", "CanvasGroup", "alpha", AnimationCurve::Linear(0, 0, kFadeSeconds, 1));
    auto close = Clip("FadeOutClosed", kFadeSeconds, "CloseAnimationComplete");
    close->SetCurve("", "CanvasGroup", "alpha", AnimationCurve::Linear(0, 1, kFadeSeconds, 0));
    return TwoStates("FadeOutOpen", open, "FadeOutClosed", close);
  }();
  return controller;
}

}  // namespace trickshot::ui
