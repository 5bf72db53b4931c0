/*
 * A click reaches the subclass's OnClick through a subscription that Awake makes on the object's
 * Button and OnDestroy removes. For ButtonUrl the click leads to OpenPage, which tries the
 * browser, then the alert box, and returns which of them showed the page.
 */
#include "src/ui/button_base.h"

#include "engine/core/log.h"
#include "engine/platform/device.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/ui_generic_alert.h"

namespace trickshot {

using namespace engine;

Button* ButtonBase::button() {
  if (!_button) _button = GetComponent<Button>();
  return _button.get();
}

void ButtonBase::Awake() {
  Button* b = button();
  if (!b) return;
  b->actions.clear();  // what the screen bound is dropped: OnClick is the button's action
  listener_ = b->onClick.Subscribe([this] { OnClick(); });
}

// Uses the stored handle, not button(), so teardown doesn't start a new component lookup.
void ButtonBase::OnDestroy() {
  if (Button* b = _button.get()) b->onClick.Unsubscribe(listener_);
  listener_ = 0;
}

std::string ButtonUrl::GetUrl(UrlLinks link) { return link == UrlLinks::Terms ? termsOfUseUrl : privacyPolicyUrl; }

ButtonUrl::Opened ButtonUrl::OpenPage(UrlLinks link) {
  const std::string url = GetUrl(link);
  if (!url.empty()) {
    // The prefix test is case-sensitive. A refused address isn't the end: control falls through to
    // the in-game page, as after a failed OpenURL.
    if (!url.starts_with("https://")) Log::Warning("ButtonUrl: '{}' is not an https address; not opened", url);
    else if (Device::OpenURL(url)) return Opened::Browser;
  }
  UI_GenericAlert* alert = CanvasController::GenericAlert();
  const AlertTypes page = link == UrlLinks::Terms ? AlertIds::TermsOfUse : AlertIds::PrivacyPolicy;
  if (alert && alert->Open(page, nullptr, [] {}, true, true)) return Opened::InGamePage;
  Log::Error("ButtonUrl: the {} page can be shown neither in a browser nor in the game",
             link == UrlLinks::Terms ? "terms of use" : "privacy policy");
  return Opened::Nothing;
}

void ButtonUrl::Reflect(FieldVisitor& v) { v.Field("urlToOpen", urlToOpen); }

}  // namespace trickshot
