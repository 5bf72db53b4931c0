/*
 * Hooks a button so that a click opens the more-apps stand or, failing that, reports a missing
 * connection through the network check or the log.
 */
#include "src/ui/ui_more_apps_button.h"

#include "engine/core/log.h"
#include "src/services/nim_wrapper.h"

namespace trickshot {

void UI_MoreAppsButton::Awake() {
  // An assigned button takes precedence over one on this object.
  if (!moreAppsButton) moreAppsButton = GetComponent<engine::Button>();
  if (engine::Button* b = moreAppsButton.get()) b->onClick.Subscribe([this] { OnMoreAppsClick(); });
}

bool UI_MoreAppsButton::OnMoreAppsClick() {
  NimWrapper* w = NimWrapper::Instance();
  if (w && w->IsMoreAppsReady()) {
    w->ShowMoreApps();
    return true;
  }
  if (w && w->networkCheck) w->networkCheck->ShowNoInternetConnectionMessage();
  else engine::Log::Warning("No internet connection");
  return false;
}

}  // namespace trickshot
