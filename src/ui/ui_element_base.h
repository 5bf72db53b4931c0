// The base of every screen. BackButtonHandler routes the device back key to the screen each
// frame; UI_ElementBase plays the screen's open animation when its object becomes active and its
// close animation on Close, counts both in the canvas controller's AnimationCount (which shows the
// input blocker), plays the popup sounds, and runs the close callback once the close has finished.
// UI_Panel, UI_Popup and UI_Overlay say which kind of screen a class is.
//
// The animations are Animator states on the screen's own object, running on real time so screens
// move while the game is paused; their clips end with an event calling OpenAnimationComplete or
// CloseAnimationComplete. A screen without an animator opens and closes at once.
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/component.h"

#include <functional>
#include <string>

namespace trickshot {

class BackButtonHandler : public engine::Behaviour {
 public:
  // What the back key does on this screen.
  virtual void OnBackButton() = 0;
  // The per-frame step: the back-key check. Screens that replace it without calling it do not
  // react to the back key.
  void Update() override { BackButtonStep(); }
  void OnEnable() override;

 protected:
  // Calls OnBackButton when the back key went down this frame and neither the publisher services
  // nor the no-internet popup take it.
  void BackButtonStep();

 private:
  // The frame this screen was last shown in: the press that opened it is not its own to answer.
  int64_t shownFrame_ = -1;
};

class UI_ElementBase : public BackButtonHandler {
 public:
  std::string animOpenName;  // empty: defaultAnimOpenName
  std::string defaultAnimOpenName = "PopupSlideOpen";
  std::string animCloseName;  // empty: defaultAnimCloseName
  std::string defaultAnimCloseName = "PopupSlideClosed";
  engine::Handle<engine::Animator> anim;
  std::function<void()> onAnimationComplete;  // runs once the close has finished

  const std::string& aOpen() const { return animOpenName.empty() ? defaultAnimOpenName : animOpenName; }
  const std::string& aClose() const { return animCloseName.empty() ? defaultAnimCloseName : animCloseName; }

  void Awake() override;
  // The activation step: the open animation (or OpenAnimationComplete at once) and "PopupOpen".
  void OnEnable() override;
  // Hidden mid-animation (Open or a close-all hid it): its share of AnimationCount is taken back.
  void OnDisable() override;

  virtual void Close() { Close(nullptr); }
  // Plays the close animation (or completes at once) and "PopupClose"; `onComplete` (replacing an
  // earlier one) runs after every screen of this kind has been hidden.
  virtual void Close(std::function<void()> onComplete);
  virtual void OpenAnimationComplete();
  virtual void CloseAnimationComplete();
  // Hides every screen of this element's kind.
  virtual void CloseOtherElements() = 0;

  // Whether an open or close animation of this screen is running.
  bool isAnimating() const { return animating_; }
  void DeclareMethods(engine::MethodTable& m) override;
  void Reflect(engine::FieldVisitor& v) override;

 private:
  void BeginAnimation();
  void EndAnimation();
  bool animating_ = false;  // this screen holds one count in AnimationCount
};

class UI_Panel : public UI_ElementBase {
 public:
  void CloseOtherElements() override;
};

class UI_Popup : public UI_ElementBase {
 public:
  void CloseOtherElements() override;
};

class UI_Overlay : public UI_ElementBase {
 public:
  void CloseOtherElements() override;
};

}  // namespace trickshot
