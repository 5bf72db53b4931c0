// The screens' calls into the publisher services (adverts, the back key, connectivity), in one
// place. Until the services layer is in the code base every request ends at once the way it does
// when no advert can be shown: the callback runs with false, so no route ever waits.
#pragma once

#include <functional>
#include <string>

namespace trickshot::ui_services {

enum class InterLocations { PostLevel = 0, Fail = 1 };

// Whether the services take the back key (an advert or their own dialog is up).
inline bool HandleBackButton() { return false; }
// Whether the no-internet popup is shown.
inline bool IsNetworkPopupActive() { return false; }
// Asks for an interstitial; `callback(shown)` always runs.
inline void ShowInterOnLocation(InterLocations, std::function<void(bool)> callback, float /*delaySeconds*/) {
  if (callback) callback(false);
}
// The landing-page interstitial of the main menu's start button.
inline bool IsLandingPageEnabled() { return false; }
inline int SessionCount() { return 0; }
inline void ShowInterstitial(const std::string& /*location*/, std::function<void()> onContinue) {
  if (onContinue) onContinue();
}

}  // namespace trickshot::ui_services
