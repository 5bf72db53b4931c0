/*
 * Drives the campaign frame from three signals: the panel being enabled, the adverts switch and
 * the SDK becoming ready. They meet in ShowNative, which either starts the delayed request or
 * waits for the ready event. The adverts subscription lasts from Awake to OnDestroy, so the switch
 * is remembered while the panel is hidden, whereas the ready and hide subscriptions last only
 * until OnDisable.
 */
#include "src/ui/native_campaign_controller.h"

#include "engine/core/scene_object.h"
#include "src/services/nim_wrapper.h"
#include "src/ui/localization.h"
#include "src/ui/ui_builder.h"

namespace trickshot {

using namespace engine;

void NativeCampaignController::Awake() {
  adsSubscription_ = NimWrapper::OnAdsStatusChanged.Subscribe([this](bool on) { AdsStatusChanged(on); });
}

void NativeCampaignController::OnDestroy() {
  NimWrapper::OnAdsStatusChanged.Unsubscribe(adsSubscription_);
  adsSubscription_ = 0;
}

void NativeCampaignController::OnEnable() {
  if (Image* i = backgroundImage.get()) i->SetEnabled(false);
  if (nativeCampaignActive) ShowNative();
}

void NativeCampaignController::OnDisable() {
  if (Image* i = backgroundImage.get()) i->SetEnabled(false);
  // These callbacks capture this and could otherwise turn the frame on or off for a closed panel.
  // An id of 0 means not subscribed, and resetting it lets the next opening subscribe again.
  if (readySubscription_) NimWrapper::NimPCoreReady.Unsubscribe(readySubscription_);
  if (hideSubscription_) NimWrapper::Sdk().NativeCampaignWillHide.Unsubscribe(hideSubscription_);
  readySubscription_ = hideSubscription_ = 0;
}

void NativeCampaignController::AdsStatusChanged(bool adsStatus) {
  nativeCampaignActive = adsStatus;
  if (adsStatus) {
    ShowNative();
    return;
  }
  StopAllRoutines();  // a campaign asked for just before must not show up now
  HideNativeFrame(true);
}

void NativeCampaignController::ShowNative() {
  if (!sceneObject().activeInHierarchy()) return;  // the panel is not up: it asks when it opens
  NimWrapper* w = NimWrapper::Existing();
  if (w && w->nimpCoreReady) {
    StartRoutine(WaitForNativeReady());
    return;
  }
  // Once the SDK is up, one time.
  if (!readySubscription_)
    readySubscription_ = NimWrapper::NimPCoreReady.Subscribe([this] {
      // Unsubscribed before ShowNative runs again, so that call can subscribe anew if the wrapper
      // is still not ready.
      NimWrapper::NimPCoreReady.Unsubscribe(readySubscription_);
      readySubscription_ = 0;
      ShowNative();
    });
}

Routine NativeCampaignController::WaitForNativeReady() {
  co_await WaitRealSeconds{0.5f};
  // The frame is active while the SDK is asked, then set to match the answer. There is no wait
  // between the two, so a refused campaign hides it again within the same step.
  ToggleNative(true);
  const bool shown = NimWrapper::Sdk().ShowNativeCampaign(location);
  // Subscribed once per opening, even if several requests run.
  if (!hideSubscription_)
    hideSubscription_ = NimWrapper::Sdk().NativeCampaignWillHide.Subscribe([this] { HideNative(); });
  // The backing only behind a campaign the SDK did show: no empty box on the menu.
  if (Image* i = backgroundImage.get()) i->SetEnabled(shown);
  ToggleNative(shown);
}

void NativeCampaignController::HideNativeFrame(bool hide) {
  if (!hide) return;
  if (Image* i = backgroundImage.get()) i->SetEnabled(false);
  ToggleNative(false);
}

// Switches the two children and leaves the root active; disabling the root would run OnDisable and
// drop the subscriptions.
void NativeCampaignController::ToggleNative(bool toggle) {
  if (SceneObject* b = background.get()) b->SetActive(toggle);
  if (SceneObject* d = display.get()) d->SetActive(toggle);
}

void NativeCampaignController::Reflect(FieldVisitor& v) {
  v.Field("backgroundImage", backgroundImage);
  v.Field("background", background);
  v.Field("display", display);
  v.Field("location", location);
  v.Field("nativeCampaignActive", nativeCampaignActive);
}

// Builds the object tree first and attaches the controller last. The tag hangs under the frame,
// the disc and label under the display, so ToggleNative shows or hides all of them through two
// objects.
SceneObject* NativeCampaignController::Build(Transform* parent) {
  using namespace ui;
  // A card at the right edge of the menu, clear of the title band and the start control.
  SceneObject* root = Node("NativeCampaign", parent, {1, 0.5f}, {-200, 60}, {330, 470});
  Image* glow = AddImage(root, Color(0, 0, 0, 0.35f), 40);
  glow->SetEnabled(false);
  SceneObject* frame = Fill("Background", &root->transform());
  AddImage(frame, palette::kGold, 36);
  SceneObject* display = Node("Display", &root->transform(), {0.5f, 0.5f}, {0, -20}, {290, 380});
  AddImage(display, palette::kBand, 26);
  SceneObject* play = Node("Play", &display->transform(), {0.5f, 0.5f}, {0, 40}, {150, 150});
  Image* disc = AddImage(play, Color(1, 1, 1, 0.9f));
  disc->shape = ImageShape::Circle;
  SceneObject* label = Node("Label", &display->transform(), {0.5f, 0}, {0, 70}, {280, 80});
  AddText(label, Localization::GetString("NativeCampaign"), kBodySize - 14, Color::White(), false);
  SceneObject* tag = Node("Tag", &frame->transform(), {0.5f, 1}, {0, -22}, {290, 44});
  AddText(tag, Localization::GetString("NativeCampaignTag"), 30, palette::kInk, true);
  frame->SetActive(false);
  display->SetActive(false);
  auto* controller = root->AddComponent<NativeCampaignController>();
  // The handles are filled only after the component exists, which is why the methods above check
  // each one for null before use.
  controller->backgroundImage = glow;
  controller->background = frame;
  controller->display = display;
  return root;
}

}  // namespace trickshot
