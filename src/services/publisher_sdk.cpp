/*
 * Keeps one SDK object per process in a function-local static: Get() fills an empty slot with a
 * simulator, while Install() and Release() destroy the object held before, so a reference from an
 * earlier Get() must not be kept across them.
 */
#include "src/services/publisher_sdk.h"

#include "src/services/sdk_simulator.h"

namespace trickshot {

namespace {
std::unique_ptr<PublisherSdk>& Installed() {
  static std::unique_ptr<PublisherSdk> sdk;  // one per process, like the SDK it stands for
  return sdk;
}
}  // namespace

PublisherSdk& PublisherSdk::Get() {
  std::unique_ptr<PublisherSdk>& sdk = Installed();
  if (!sdk) sdk = std::make_unique<SdkSimulator>();
  return *sdk;
}

void PublisherSdk::Install(std::unique_ptr<PublisherSdk> binding) { Installed() = std::move(binding); }

void PublisherSdk::Release() { Installed().reset(); }

void PublisherSdk::ClearEvents() {
  RemoteFetchCompleted.Clear();
  InterstitialReadyChanged.Clear();
  BannerStatusChanged.Clear();
  NewSession.Clear();
  AnalyticsReady.Clear();
  PauseMusic.Clear();
  NativeCampaignWillHide.Clear();
}

}  // namespace trickshot
