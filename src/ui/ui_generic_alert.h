// UI_GenericAlert: the reusable message box — a title, a body, up to three buttons, a close
// button and a background that cancels. Its texts come from the alert table of the text data
// (Localization::GetAlert), with optional placeholder values. It lives on the canvas (the
// controller's `alert`) over every popup; it animates in and out like a popup and counts in the
// controller's AnimationCount, but it is not a panel, popup or overlay.
#pragma once

#include "engine/anim/animator.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "src/ui/localization.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace trickshot {

// The alerts of the text data, by number.
namespace AlertIds {
inline constexpr AlertTypes NoInternet{0};
inline constexpr AlertTypes PrivacyPolicy{1};  // the in-game page when no browser opens it
inline constexpr AlertTypes TermsOfUse{2};
}  // namespace AlertIds

class UI_GenericAlert : public engine::Behaviour {
  TRICKSHOT_TYPE(UI_GenericAlert)
 public:
  using Action = std::function<void()>;
  using Params = std::optional<std::vector<std::string>>;

  engine::Handle<engine::Text> title, body;
  engine::Handle<engine::Button> btn1, btn2, btn3, closeBtn, fadeBtn;
  engine::Handle<engine::Text> btn1Text, btn2Text, btn3Text;
  engine::Handle<engine::Animator> anim;

  // One button (the second and third hidden).
  bool Open(AlertTypes alertType, Action btn1Action, Action cancelAction, bool btn1AutoClose = true,
            bool cancelAutoClose = true, Params titleParams = {}, Params bodyParams = {}, Params btn1Params = {});
  // Two buttons.
  bool Open(AlertTypes alertType, Action btn1Action, Action btn2Action, Action cancelAction, bool btn1AutoClose,
            bool btn2AutoClose, bool cancelAutoClose, Params titleParams = {}, Params bodyParams = {},
            Params btn1Params = {}, Params btn2Params = {});
  // Three buttons; the shorter forms come here. False when the alert id has no entry (nothing opens).
  bool Open(AlertTypes alertType, Action btn1Action, Action btn2Action, Action btn3Action, Action cancelAction,
            bool btn1AutoClose, bool btn2AutoClose, bool btn3AutoClose, bool cancelAutoClose, Params titleParams,
            Params bodyParams, Params btn1Params, Params btn2Params, Params btn3Params);
  void CloseAlert();
  void OpenAnimationComplete();
  void CloseAnimationComplete();
  bool isOpen() const { return sceneObject().activeSelf(); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void DeclareMethods(engine::MethodTable& m) override;
  void Reflect(engine::FieldVisitor&) override {}

  // The alert (hidden) under `parent`.
  static UI_GenericAlert* Build(engine::Transform* parent);

 private:
  void Count(bool animating);
  void ClearListeners();
  std::array<engine::SubscriptionId, 5> listeners_{};
  void Arrange();
  bool animating_ = false;
};

}  // namespace trickshot
