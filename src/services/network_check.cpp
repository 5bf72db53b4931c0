/*
 * Turns the polled reachability into change events by comparing each frame's answer with the one
 * before.
 */
#include "src/services/network_check.h"

#include "engine/core/log.h"
#include "src/services/publisher_sdk.h"
#include "src/ui/ui_no_internet_hud.h"

namespace trickshot {

bool NetworkCheck::DeviceReachable() { return PublisherSdk::Get().DeviceReachable(); }

void NetworkCheck::Awake() {
  _isConnected = DeviceReachable();
  // False whatever the real state, so an online device counts as a change in the first Update,
  // while a device offline from the start raises nothing and opens no popup.
  _wasConnected = false;
}

void NetworkCheck::Update() {
  _isConnected = ForceOff ? false : DeviceReachable();
  if (_isConnected && !_wasConnected) {
    Connected();
    if (NoInternetHUD::IsShown()) NoInternetHUD::Hide();
  }
  if (!_isConnected && _wasConnected) {
    Disconnected();
    ShowNoInternetConnectionMessage();
  }
  _wasConnected = _isConnected;
}

void NetworkCheck::ShowNoInternetConnectionMessage() {
  engine::Log::Warning("No internet connection");
  isNetworkPopupActive = true;
  NoInternetHUD::Show();
}

void NetworkCheck::Reflect(engine::FieldVisitor& v) { v.Field("ForceOff", ForceOff); }

}  // namespace trickshot
