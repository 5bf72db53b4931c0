// ButtonBase: a button whose own OnClick is its only action (the actions set on the screen are
// dropped when it is created; the click sound stays). ButtonUrl opens one of the game's pages:
// the configured https address in the system's browser, or, when there is none or no browser
// opens it, the page's text in the game's own alert box. It never builds an address from outside
// input and never passes one to a shell.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/selectable.h"

#include <string>

namespace trickshot {

enum class UrlLinks { Terms = 0, PrivacyPolicy = 1 };

class ButtonBase : public engine::Behaviour {
 public:
  engine::Handle<engine::Button> _button;
  engine::Button* button();
  void Awake() override;
  void OnDestroy() override;
  virtual void OnClick() = 0;

 private:
  engine::SubscriptionId listener_ = 0;
};

class ButtonUrl : public ButtonBase {
  TRICKSHOT_TYPE(ButtonUrl)
 public:
  UrlLinks urlToOpen = UrlLinks::PrivacyPolicy;

  // The configured address of each page (empty: none known; the in-game page shows instead).
  static inline std::string privacyPolicyUrl;
  static inline std::string termsOfUseUrl;

  void OnClick() override { OpenPage(urlToOpen); }
  std::string GetUrl() const { return GetUrl(urlToOpen); }
  static std::string GetUrl(UrlLinks link);
  enum class Opened { Browser, InGamePage, Nothing };
  // Opens the page: in the browser when the address is https and the system opens it, else in
  // the alert box. Nothing only when neither exists (logged as an error).
  static Opened OpenPage(UrlLinks link);

  void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::UrlLinks, "Terms", "PrivacyPolicy")
