#include "src/ui/ui_element_base.h"

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/platform/input.h"
#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/ui_services.h"

namespace trickshot {

void BackButtonHandler::OnEnable() { shownFrame_ = engine::Time::frameCount(); }

void BackButtonHandler::BackButtonStep() {
  if (!engine::Input::GetKeyDown(engine::Key::Back)) return;
  // A screen opened by this press runs its step later in the same frame; without this it would
  // answer the press that opened it (the pause popup closing as soon as it opened).
  if (shownFrame_ == engine::Time::frameCount()) return;
  if (ui_services::HandleBackButton() || ui_services::IsNetworkPopupActive()) return;
  OnBackButton();
}

void UI_ElementBase::Awake() {
  if (!anim) anim = GetComponent<engine::Animator>();
}

void UI_ElementBase::OnEnable() {
  BackButtonHandler::OnEnable();
  if (!anim) anim = GetComponent<engine::Animator>();
  if (engine::Animator* a = anim.get()) {
    a->Play(aOpen(), -1, 0);
    BeginAnimation();
  } else {
    OpenAnimationComplete();
  }
  SoundManager::PlaySound(SoundNames::PopupOpen, engine::Vec3(0), 1, 0, ClipCycleMode::Random);
}

void UI_ElementBase::OnDisable() {
  // Open and the close-all operations hide screens mid-animation; their clip never ends, so the
  // count they hold is given back here (the blocker would otherwise stay up for good).
  EndAnimation();
}

void UI_ElementBase::Close(std::function<void()> onComplete) {
  onAnimationComplete = std::move(onComplete);
  if (engine::Animator* a = anim.get()) {
    a->Play(aClose(), -1, 0);
    BeginAnimation();
  } else {
    CloseAnimationComplete();
  }
  SoundManager::PlaySound(SoundNames::PopupClose, engine::Vec3(0), 1, 0, ClipCycleMode::Random);
}

void UI_ElementBase::OpenAnimationComplete() {
  if (anim) EndAnimation();
}

void UI_ElementBase::CloseAnimationComplete() {
  if (anim) EndAnimation();
  CloseOtherElements();
  if (onAnimationComplete) {
    std::function<void()> callback = std::move(onAnimationComplete);
    onAnimationComplete = nullptr;
    callback();
  }
}

void UI_ElementBase::BeginAnimation() {
  // One count per screen: a close that cuts an open short keeps the count the open took.
  if (animating_) return;
  animating_ = true;
  CanvasController::SetAnimationCount(CanvasController::AnimationCount() + 1);
}

void UI_ElementBase::EndAnimation() {
  if (!animating_) return;
  animating_ = false;
  CanvasController::SetAnimationCount(CanvasController::AnimationCount() - 1);
}

void UI_ElementBase::DeclareMethods(engine::MethodTable& m) {
  m.Add("OpenAnimationComplete", [this] { OpenAnimationComplete(); });
  m.Add("CloseAnimationComplete", [this] { CloseAnimationComplete(); });
  m.Add("Close", [this] { Close(); });
  m.Add("OnBackButton", [this] { OnBackButton(); });
}

void UI_ElementBase::Reflect(engine::FieldVisitor& v) {
  v.Field("animOpenName", animOpenName);
  v.Field("defaultAnimOpenName", defaultAnimOpenName);
  v.Field("animCloseName", animCloseName);
  v.Field("defaultAnimCloseName", defaultAnimCloseName);
  v.Field("anim", anim);
}

void UI_Panel::CloseOtherElements() { CanvasController::CloseAllPanels(); }
void UI_Popup::CloseOtherElements() { CanvasController::CloseAllPopups(); }
void UI_Overlay::CloseOtherElements() { CanvasController::CloseAllOverlays(); }

}  // namespace trickshot
