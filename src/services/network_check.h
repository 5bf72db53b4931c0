// NetworkCheck: watches the device's reachability every frame and raises Connected and Disconnected
// when it changes (a device that is online at start raises Connected in its first frame). When the
// connection drops it opens the no-internet popup, and when it returns it closes it again.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace trickshot {

class NetworkCheck : public engine::Behaviour {
  TRICKSHOT_TYPE(NetworkCheck)
 public:
  engine::Event<> Connected;
  engine::Event<> Disconnected;
  bool _isConnected = false;
  bool _wasConnected = false;
  // The no-internet popup is up; no screen reacts to the back key meanwhile. The popup clears it
  // when it closes (NoInternetHUD::Hide).
  static inline bool isNetworkPopupActive = false;
  bool ForceOff = false;  // treat the device as offline

  void Awake() override;
  void Update() override;
  bool HasInternetConnection() const { return _isConnected; }
  // Raises the popup flag and opens the no-internet popup.
  void ShowNoInternetConnectionMessage();
  void Reflect(engine::FieldVisitor& v) override;

 private:
  static bool DeviceReachable();
};

}  // namespace trickshot
