// The screens' calls into the publisher services (adverts, the back key, connectivity), in one
// place. Without a services wrapper (tests that build screens alone) every request ends at once
// the way it does when no advert can be shown: the callback runs with false, so no route waits.
#pragma once

#include "engine/core/log.h"
#include "src/game/player_data.h"
#include "src/game/session_count_tracker.h"
#include "src/services/mission_events.h"
#include "src/services/nim_wrapper.h"

#include <functional>
#include <string>

namespace trickshot::ui_services {

using trickshot::InterLocations;

// Whether the services take the back key (an advert or their own dialog is up).
inline bool HandleBackButton() {
  NimWrapper* w = NimWrapper::Existing();
  return w && w->HandleBackButton();
}
// Whether the no-internet popup is shown.
inline bool IsNetworkPopupActive() { return NetworkCheck::isNetworkPopupActive; }
// Asks for an interstitial; `callback(shown)` always runs.
inline void ShowInterOnLocation(InterLocations location, std::function<void(bool)> callback, float delaySeconds) {
  if (NimWrapper* w = NimWrapper::Instance()) w->ShowInterOnLocation(location, std::move(callback), delaySeconds);
  else if (callback) callback(false);
}
// The landing-page interstitial of the main menu's start button.
inline bool IsLandingPageEnabled() {
  NimWrapper* w = NimWrapper::Instance();
  return w && w->IsLandingPageEnabled();
}
// A level given up through level select (from the pause popup): the mission event says so.
inline void MissionAbandoned() {
  engine::Log::Detail("Mission abandoned: level {}", PlayerData::SelectedLevelIdx());
  SendMissionEvent::MissionAbandoned();
}
inline int SessionCount() { return SessionCountTracker::SessionCount(); }
// Asks the SDK itself for an interstitial at `location`; `onContinue` runs when it is over.
inline void ShowInterstitial(const std::string& location, std::function<void()> onContinue) {
  NimWrapper::Sdk().ShowInterstitial(location, std::move(onContinue));
}

}  // namespace trickshot::ui_services
