/*
 * Fills and shows one reusable message box, taking its texts from the localized alert table and
 * its behaviour from the caller's actions. The shorter Open forms forward to the longest one,
 * which sets captions, shows and arranges the buttons, replaces the click listeners and then
 * starts the slide-in. CloseAlert plays the slide-out, and the object is deactivated only in
 * CloseAnimationComplete. While either animation runs, the box adds one to the canvas controller's
 * shared animation count, and Count keeps that contribution balanced.
 */
#include "src/ui/ui_generic_alert.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/ui_builder.h"
#include "src/ui/ui_icons.h"

namespace trickshot {

using namespace engine;

namespace {
// Without parameters the text is used as it stands and never goes through the formatter.
std::string Filled(const std::string& text, const UI_GenericAlert::Params& params) {
  return params ? Localization::Format(text, *params) : text;
}
}  // namespace

bool UI_GenericAlert::Open(AlertTypes alertType, Action btn1Action, Action cancelAction, bool btn1AutoClose,
                           bool cancelAutoClose, Params titleParams, Params bodyParams, Params btn1Params) {
  // Null actions and true flags fill the places of the absent buttons. They don't hide those
  // buttons; that depends on how many captions the alert entry has.
  return Open(alertType, std::move(btn1Action), nullptr, nullptr, std::move(cancelAction), btn1AutoClose, true, true,
       cancelAutoClose, std::move(titleParams), std::move(bodyParams), std::move(btn1Params), {}, {});
}

bool UI_GenericAlert::Open(AlertTypes alertType, Action btn1Action, Action btn2Action, Action cancelAction,
                           bool btn1AutoClose, bool btn2AutoClose, bool cancelAutoClose, Params titleParams,
                           Params bodyParams, Params btn1Params, Params btn2Params) {
  return Open(alertType, std::move(btn1Action), std::move(btn2Action), nullptr, std::move(cancelAction), btn1AutoClose,
       btn2AutoClose, true, cancelAutoClose, std::move(titleParams), std::move(bodyParams), std::move(btn1Params),
       std::move(btn2Params), {});
}

bool UI_GenericAlert::Open(AlertTypes alertType, Action btn1Action, Action btn2Action, Action btn3Action,
                           Action cancelAction, bool btn1AutoClose, bool btn2AutoClose, bool btn3AutoClose,
                           bool cancelAutoClose, Params titleParams, Params bodyParams, Params btn1Params,
                           Params btn2Params, Params btn3Params) {
  // 1, 2.
  const std::optional<LocalizedAlert> a = Localization::GetAlert(alertType);
  // Returns before anything is touched, so an alert already on screen keeps its texts and
  // listeners.
  if (!a) return false;  // nothing to fill the box with
  if (Text* t = title.get()) t->text = Filled(a->header, titleParams);
  if (Text* t = body.get()) t->text = Filled(a->body, bodyParams);
  // 3. The captions.
  Text* labels[] = {btn1Text.get(), btn2Text.get(), btn3Text.get()};
  const Params* params[] = {&btn1Params, &btn2Params, &btn3Params};
  for (int i = 0; i < 3; ++i) {
    if (!labels[i]) continue;
    // A caption the entry lacks becomes an empty string, which also clears text left by an earlier
    // alert. That emptiness is what hides the second and third buttons below.
    labels[i]->text = size_t(i) < a->buttons.size() ? Filled(a->buttons[size_t(i)], *params[i]) : std::string();
  }
  // 4. Which buttons show.
  Button* buttons[] = {btn1.get(), btn2.get(), btn3.get()};
  // The first button shows even with an empty caption, so it stays available in every alert.
  if (buttons[0]) buttons[0]->sceneObject().SetActive(true);
  for (int i = 1; i < 3; ++i)
    if (buttons[i]) buttons[i]->sceneObject().SetActive(labels[i] && !labels[i]->text.empty());
  // The cross appears only when there is a cancel action. The dim gets its listener either way, so
  // a tap there can still close the box when cancelAutoClose is set.
  if (Button* c = closeBtn.get()) c->sceneObject().SetActive(bool(cancelAction));
  // Must come after the SetActive calls, as it lays out only the buttons that are active.
  Arrange();
  // 5. One listener each: close first when asked to, then the action.
  const Action actions[] = {std::move(btn1Action), std::move(btn2Action), std::move(btn3Action)};
  const bool autoClose[] = {btn1AutoClose, btn2AutoClose, btn3AutoClose};
  // The box is reused, so the previous listeners have to go before new ones are added; otherwise
  // one click would also run an earlier alert's action.
  ClearListeners();
  for (int i = 0; i < 3; ++i) {
    if (!buttons[i]) continue;
    // Closing comes first so that an action may open the next alert: its Open then restarts the
    // slide-in. In the other order, CloseAlert would close the new alert.
    listeners_[size_t(i)] = buttons[i]->onClick.Subscribe([this, action = actions[i], close = autoClose[i]] {
      if (close) CloseAlert();
      if (action) action();
    });
  }
  auto cancel = [this, cancelAction, cancelAutoClose] {
    if (cancelAutoClose) CloseAlert();
    if (cancelAction) cancelAction();
  };
  // Slots 3 and 4 belong to the cross and the dim, in the same order as the array in
  // ClearListeners.
  if (Button* b = closeBtn.get()) listeners_[3] = b->onClick.Subscribe(cancel);
  if (Button* b = fadeBtn.get()) listeners_[4] = b->onClick.Subscribe(cancel);
  // 6.
  const bool shown2 = buttons[1] && buttons[1]->sceneObject().activeSelf();
  const bool shown3 = buttons[2] && buttons[2]->sceneObject().activeSelf();
  // Only a warning: a shown button without an action still has a listener and can close the box.
  if ((shown2 && !actions[1]) || (shown3 && !actions[2])) Log::Warning("action count does not match btn text count??");
  // 7.
  if (sceneObject().activeSelf()) OnEnable();  // already open: the new texts animate in again
  else sceneObject().SetActive(true);
  return true;
}

void UI_GenericAlert::ClearListeners() {
  // Only the listeners the last Open added go: the buttons' click sounds stay.
  Button* all[] = {btn1.get(), btn2.get(), btn3.get(), closeBtn.get(), fadeBtn.get()};
  for (size_t i = 0; i < listeners_.size(); ++i) {
    // An id of 0 marks a slot with no subscription, and each slot is reset to it so nothing is
    // unsubscribed twice.
    if (all[i] && listeners_[i]) all[i]->onClick.Unsubscribe(listeners_[i]);
    listeners_[i] = 0;
  }
}

void UI_GenericAlert::Arrange() {
  // The shown buttons share the card's width, side by side.
  std::vector<Button*> shown;
  for (Button* b : {btn1.get(), btn2.get(), btn3.get()})
    if (b && b->sceneObject().activeSelf()) shown.push_back(b);
  // Fewer buttons get wider ones. Two take 360 each plus a gap of 24, 744 in all, and three take
  // 250 each plus two gaps, 798 in all.
  const float width = shown.size() == 1 ? 600.0f : shown.size() == 2 ? 360.0f : 250.0f;
  const float gap = 24;
  const float total = float(shown.size()) * width + float(shown.size() - 1) * gap;
  for (size_t i = 0; i < shown.size(); ++i) {
    RectTransform& rt = RectOf(shown[i]->sceneObject());
    rt.sizeDelta.x = width;
    // Places each centre so that the row is centred on the card. For two buttons the first is at
    // -372 + 180 = -192 and the second 384 further on, at 192.
    rt.anchoredPosition.x = -total * 0.5f + width * 0.5f + float(i) * (width + gap);
    // A radius of half the height keeps the ends fully round.
    if (Image* image = shown[i]->GetComponent<Image>()) image->cornerRadius = rt.sizeDelta.y * 0.5f;
  }
}

// Adds or removes this box's single share of the global count, and ignores a call that changes
// nothing. Closing during the slide-in therefore doesn't count twice, and the several places that
// call Count(false) take it back only once.
void UI_GenericAlert::Count(bool animating) {
  if (animating == animating_) return;
  animating_ = animating;
  CanvasController::SetAnimationCount(CanvasController::AnimationCount() + (animating ? 1 : -1));
}

void UI_GenericAlert::Awake() {
  if (!anim) anim = GetComponent<Animator>();
}

void UI_GenericAlert::OnEnable() {
  if (!anim) anim = GetComponent<Animator>();
  // The count goes up only when there is an animator, since without one no clip would end and
  // bring it down.
  if (Animator* a = anim.get()) {
    a->Play("PopupSlideOpen", -1, 0);
    Count(true);
  }
  SoundManager::PlaySound(SoundNames::PopupOpen, Vec3(0), 1, 0, ClipCycleMode::Random);
}

void UI_GenericAlert::OnDisable() { Count(false); }  // hidden mid-animation: its count goes back

void UI_GenericAlert::CloseAlert() {
  // A hidden box returns here, so it neither plays the close sound nor counts an animation.
  // Without an animator the closing finishes at once.
  if (!sceneObject().activeSelf()) return;
  if (Animator* a = anim.get()) {
    a->Play("PopupSlideClosed", -1, 0);
    Count(true);
  } else {
    CloseAnimationComplete();
  }
  SoundManager::PlaySound(SoundNames::PopupClose, Vec3(0), 1, 0, ClipCycleMode::Random);
}

void UI_GenericAlert::OpenAnimationComplete() { Count(false); }

void UI_GenericAlert::CloseAnimationComplete() {
  // Deactivating may call Count(false) again through OnDisable, which then has no effect.
  Count(false);
  sceneObject().SetActive(false);
}

void UI_GenericAlert::DeclareMethods(MethodTable& m) {
  Behaviour::DeclareMethods(m);
  m.Add("OpenAnimationComplete", [this] { OpenAnimationComplete(); });
  m.Add("CloseAnimationComplete", [this] { CloseAnimationComplete(); });
  m.Add("CloseAlert", [this] { CloseAlert(); });
}

UI_GenericAlert* UI_GenericAlert::Build(Transform* parent) {
  using namespace ui;
  PopupParts p = MakePopup(parent, "GenericAlert", {920, 1100}, palette::kCard, palette::kBand, "");
  auto* alert = p.root->AddComponent<UI_GenericAlert>();
  alert->title = p.title;
  // Set here so that Awake and OnEnable need to search for the animator only if this handle is
  // empty.
  alert->anim = p.root->GetComponent<Animator>();
  // The dim behind the card cancels.
  SceneObject* dim = &p.root->transform().Find("Dim")->sceneObject();
  alert->fadeBtn = dim->AddComponent<Button>();
  alert->fadeBtn->transition = Transition::None;
  Transform* card = &p.window->transform();
  // The card itself takes taps, so only the dim around it cancels.
  SceneObject* bodyNode = Node("Body", card, {0.5f, 0.5f}, {0, 10}, {800, 620});
  Text* body = AddText(bodyNode, "", kBodySize - 4, palette::kInk, false, TextAnchor::MiddleCenter);
  body->wrap = true;
  body->bestFit = true;
  body->maxSize = int(kBodySize - 4);
  body->minSize = 30;
  alert->body = body;
  const char* names[] = {"Button1", "Button2", "Button3"};
  const Color colours[] = {palette::kGo, palette::kAgain, palette::kQuiet};
  Button* buttons[3];
  for (int i = 0; i < 3; ++i) {
    // All three start at the same place and width; Arrange gives them their real ones whenever an
    // alert opens.
    buttons[i] = AddButton(card, names[i], {0.5f, 0}, {0, 130}, {600, 150}, colours[i], "", kBodySize);
    buttons[i]->sceneObject().SetActive(i == 0);
  }
  alert->btn1 = buttons[0];
  alert->btn2 = buttons[1];
  alert->btn3 = buttons[2];
  // The captions are found by child name and used without a check, so each button made by
  // AddButton must have a child called "Label".
  alert->btn1Text = buttons[0]->transform().Find("Label")->sceneObject().GetComponent<Text>();
  alert->btn2Text = buttons[1]->transform().Find("Label")->sceneObject().GetComponent<Text>();
  alert->btn3Text = buttons[2]->transform().Find("Label")->sceneObject().GetComponent<Text>();
  Button* close = AddIconButton(&p.band->transform(), "CloseButton", {1, 0.5f}, {-95, 0}, 130, Color(1, 1, 1, 0.18f),
                                IconSprite(Icon::Cross), Color::White());
  alert->closeBtn = close;
  return alert;
}

}  // namespace trickshot
