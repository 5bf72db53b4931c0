// NativeCampaignController: the publisher's native campaign (a cross-promotion video the SDK
// plays inside a frame of ours) on the main panel. Half a second after the panel opens it asks
// the SDK to show the campaign and shows its frame when the SDK did; it hides the frame when the
// SDK takes the campaign down, and follows the adverts switch of the services wrapper.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/graphic.h"

#include <string>

namespace trickshot {

class NativeCampaignController : public engine::Behaviour {
  TRICKSHOT_TYPE(NativeCampaignController)
 public:
  engine::Handle<engine::Image> backgroundImage;
  engine::Handle<engine::SceneObject> background;
  engine::Handle<engine::SceneObject> display;
  std::string location = "nativeCampaign";
  bool nativeCampaignActive = true;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void AdsStatusChanged(bool adsStatus);
  void ShowNative();
  void HideNative() { HideNativeFrame(true); }
  void HideNativeFrame(bool hide);
  void ToggleNative(bool toggle);
  engine::Routine WaitForNativeReady();
  void Reflect(engine::FieldVisitor& v) override;

  // The campaign's object under `parent` (the main panel): frame and display hidden at first.
  static engine::SceneObject* Build(engine::Transform* parent);

 private:
  engine::SubscriptionId adsSubscription_ = 0, readySubscription_ = 0, hideSubscription_ = 0;
};

}  // namespace trickshot
