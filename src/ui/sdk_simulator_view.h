// SdkSimulatorView: what the SDK simulator draws of its adverts, so every advert route can be
// seen and tapped in the window: the interstitial (a full-screen placeholder whose close button
// shows after its delay, with the seconds left until then), the rewarded video (a countdown, a
// "give up the reward" button meanwhile, then the reward line and a close button) and the banner
// along the bottom edge. It mirrors SdkSimulator's state every frame on a canvas of its own, over
// everything else, and survives scene loads.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace trickshot {

class SdkSimulatorView : public engine::Behaviour {
  TRICKSHOT_TYPE(SdkSimulatorView)
 public:
  engine::Handle<engine::SceneObject> interstitial, interstitialClose, interstitialWait;
  engine::Handle<engine::Text> interstitialLocation, interstitialWaitText;
  engine::Handle<engine::SceneObject> rewarded, rewardedCancel, rewardedClose, rewardedGranted;
  engine::Handle<engine::Text> rewardedCountdown;
  engine::Handle<engine::SceneObject> banner;
  engine::Handle<engine::Canvas> canvas;

  void LateUpdate() override { Refresh(); }
  // Shows what the simulator has on the screen now.
  void Refresh();
  void Reflect(engine::FieldVisitor&) override {}

  // The view's tree, everything hidden (SdkSimulator::makeView).
  static engine::SceneObject* Create();
};

}  // namespace trickshot
