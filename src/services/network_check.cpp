#include "src/services/network_check.h"

#include "engine/core/log.h"
#include "src/services/publisher_sdk.h"

namespace trickshot {

// The desktop has no carrier or local-network query of its own: the SDK stand-in's setting says.
bool NetworkCheck::DeviceReachable() { return PublisherSdk::Get().settings.connected; }

void NetworkCheck::Awake() {
  _isConnected = DeviceReachable();
  _wasConnected = false;
}

void NetworkCheck::Update() {
  _isConnected = ForceOff ? false : DeviceReachable();
  if (_isConnected && !_wasConnected) Connected();
  if (!_isConnected && _wasConnected) Disconnected();
  _wasConnected = _isConnected;
}

void NetworkCheck::ShowNoInternetConnectionMessage() {
  isNetworkPopupActive = true;
  engine::Log::Warning("No internet connection");
}

void NetworkCheck::Reflect(engine::FieldVisitor& v) { v.Field("ForceOff", ForceOff); }

}  // namespace trickshot
