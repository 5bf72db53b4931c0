// SessionCountTracker: counts the publisher SDK's sessions on this install. The main menu shows its
// landing-page interstitial only from the second session on.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"

#include <string_view>

namespace trickshot {

class SessionCountTracker : public engine::Behaviour {
  TRICKSHOT_TYPE(SessionCountTracker)
 public:
  static constexpr std::string_view kKey = "_sessionCount";  // a raw key, without the progress prefix
  static int SessionCount();
  static void SetSessionCount(int count);
  static SessionCountTracker* _instance;

  void Awake() override;
  void OnDestroy() override;
  void OnNewSession();

 private:
  engine::SubscriptionId subscription_ = 0;
};

}  // namespace trickshot
