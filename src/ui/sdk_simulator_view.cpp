/*
 * Builds the overlay that shows simulated adverts and keeps it in step with the simulator. Create
 * makes the whole tree once, with the banner and both full-screen adverts hidden, and stores
 * handles to the parts that change later. Refresh, run from LateUpdate, reads SdkSimulator and
 * switches those parts on or off. Taps travel the other way: a button calls CloseAdvert, and the
 * view follows at its next Refresh. The view keeps no advert state of its own, so there is no
 * second copy to hold in step.
 */
#include "src/ui/sdk_simulator_view.h"

#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "src/services/sdk_simulator.h"
#include "src/ui/ui_builder.h"

#include <cmath>

namespace trickshot {

using namespace engine;

namespace {

// Refresh calls this each frame, so SetActive runs only on a real change. A handle whose object is
// gone yields null and is skipped.
void SetShown(const Handle<SceneObject>& o, bool shown) {
  if (SceneObject* s = o.get(); s && s->activeSelf() != shown) s->SetActive(shown);
}

// Replaces the first "{0}" alone: "Wait {0} s" with "3" gives "Wait 3 s". Text without the marker
// comes back unchanged.
std::string Format(std::string text, const std::string& value) {
  const size_t at = text.find("{0}");
  if (at != std::string::npos) text.replace(at, 3, value);
  return text;
}

// The placeholder's look: a deep backdrop with a dashed-looking frame and a big caption, plainly
// not part of the game.
SceneObject* Backdrop(const std::string& name, Transform* parent, const Color& color, const std::string& title,
                      const std::string& note) {
  using namespace ui;
  SceneObject* root = Fill(name, parent);
  SceneObject* back = Fill("Back", &root->transform());
  RectOf(*back).sizeDelta = {600, 900};  // past the screen's edges, under notch and home bar
  AddImage(back, color, 0, true);        // the game below takes no touch
  SceneObject* frame = Node("Frame", &root->transform(), {0.5f, 0.5f}, {0, 40}, {860, 860});
  AddImage(frame, Color(1, 1, 1, 0.08f), 60);
  SceneObject* caption = Node("Title", &root->transform(), {0.5f, 0.5f}, {0, 200}, {1000, 220});
  AddText(caption, title, 150, Color::White());
  SceneObject* small = Node("Note", &root->transform(), {0.5f, 0.5f}, {0, -330}, {1000, 80});
  AddText(small, note, kBodySize - 10, Color(1, 1, 1, 0.6f), false);
  // Handed back hidden; callers go on adding children, and Refresh turns the root on when its
  // advert is current.
  root->SetActive(false);
  return root;
}

}  // namespace

SceneObject* SdkSimulatorView::Create() {
  using namespace ui;
  SdkSimulator& sdk = SdkSimulator::Get();
  SceneObject* root = CreateUIObject("SdkSimulatorView");
  root->DontDestroyOnLoad();
  auto* c = root->AddComponent<Canvas>();
  c->sortingOrder = 100;  // the SDK's own window: over the game and its popups
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1080, 1920};
  // 0 scales by width alone: a window 540 pixels wide gives a factor of 540 / 1080 = 0.5, whatever
  // its height.
  scaler->matchWidthOrHeight = 0;
  // The component sits on the root, which stays active, so LateUpdate goes on running while all
  // the adverts are hidden.
  auto* view = root->AddComponent<SdkSimulatorView>();
  view->canvas = c;
  Transform* top = &root->transform();

  // The banner first, so a full-screen advert covers it.
  SceneObject* banner = CreateUIObject("Banner", top);
  RectTransform& br = RectOf(*banner);
  br.anchorMin = {0, 0};
  br.anchorMax = {1, 0};
  // With the pivot on the bottom edge, the height that Refresh sets grows upwards from the
  // screen's edge.
  br.pivot = {0.5f, 0};
  AddImage(banner, Color(0.93f, 0.91f, 0.62f, 1));  // drawn only: taps pass to the game
  SceneObject* bannerText = Fill("Text", &banner->transform());
  AddText(bannerText, sdk.Text("Banner"), kBodySize - 8, palette::kInk, false);
  banner->SetActive(false);
  view->banner = banner;

  SceneObject* inter = Backdrop("Interstitial", top, Color(0.11f, 0.13f, 0.24f, 1), sdk.Text("InterstitialTitle"),
                                sdk.Text("SimulatedNote"));
  SceneObject* where = Node("Location", &inter->transform(), {0.5f, 0.5f}, {0, 30}, {1000, 100});
  view->interstitialLocation = AddText(where, "", kBodySize + 4, palette::kGold);
  // Shares the top right corner with the close button; Refresh shows one or the other, never both.
  SceneObject* wait = Node("Wait", &inter->transform(), {1, 1}, {-130, -130}, {150, 150});
  Image* waitDisc = AddImage(wait, Color(0, 0, 0, 0.45f));
  waitDisc->shape = ImageShape::Circle;
  SceneObject* waitLabel = Fill("Text", &wait->transform());
  view->interstitialWaitText = AddText(waitLabel, "", kBodySize + 8, Color::White());
  view->interstitialWait = wait;
  Button* close = AddButton(&inter->transform(), "CloseButton", {1, 1}, {-150, -130}, {220, 140}, palette::kStop,
                            sdk.Text("Close"), kBodySize);
  // Captures nothing and looks the simulator up at the tap, so no pointer into the view is held.
  close->onClick.Subscribe([] { SdkSimulator::Get().CloseAdvert(); });
  view->interstitialClose = &close->sceneObject();
  view->interstitial = inter;

  SceneObject* reward = Backdrop("Rewarded", top, Color(0.07f, 0.2f, 0.16f, 1), sdk.Text("RewardedTitle"),
                                 sdk.Text("SimulatedNote"));
  SceneObject* countdown = Node("Countdown", &reward->transform(), {0.5f, 0.5f}, {0, 20}, {1000, 140});
  view->rewardedCountdown = AddText(countdown, "", kTitleSize, Color::White());
  // Same place as the countdown, which Refresh hides once this line appears.
  SceneObject* granted = Node("Granted", &reward->transform(), {0.5f, 0.5f}, {0, 20}, {1000, 140});
  AddText(granted, sdk.Text("RewardGranted"), kTitleSize, palette::kGold);
  granted->SetActive(false);
  view->rewardedGranted = granted;
  Button* cancel = AddButton(&reward->transform(), "CancelButton", {0.5f, 0}, {0, 330}, {560, 150}, palette::kQuiet,
                             sdk.Text("RewardedCancel"));
  cancel->onClick.Subscribe([] { SdkSimulator::Get().CloseAdvert(); });
  view->rewardedCancel = &cancel->sceneObject();
  // Lies exactly over the cancel button and makes the same call; which of the two is visible
  // depends on AdvertClosable alone.
  Button* done = AddButton(&reward->transform(), "CloseButton", {0.5f, 0}, {0, 330}, {560, 150}, palette::kGo,
                           sdk.Text("Close"));
  done->onClick.Subscribe([] { SdkSimulator::Get().CloseAdvert(); });
  view->rewardedClose = &done->sceneObject();
  view->rewarded = reward;
  return root;
}

void SdkSimulatorView::Refresh() {
  const SdkSimulator& sdk = SdkSimulator::Get();
  const SdkSimulator::Advert& ad = sdk.advert();
  const bool closable = sdk.AdvertClosable();
  // Rounds up, so 2.3 seconds shows "3" and "0" appears only at the end. The small subtraction
  // keeps a float error from adding a second: 2.0000005 still shows "2".
  const std::string secondsLeft = std::to_string(int(std::ceil(sdk.SecondsUntilClosable() - 1e-6)));

  const bool inter = ad.kind == SdkSimulator::Advert::Kind::Interstitial;
  SetShown(interstitial, inter);
  if (inter) {
    SetShown(interstitialClose, closable);
    SetShown(interstitialWait, !closable);
    if (Text* t = interstitialLocation.get()) t->text = Format(sdk.Text("InterstitialLocation"), ad.location);
    if (Text* t = interstitialWaitText.get()) t->text = secondsLeft;
  }
  const bool video = ad.kind == SdkSimulator::Advert::Kind::Rewarded;
  SetShown(rewarded, video);
  if (video) {
    SetShown(rewardedCancel, !closable);
    SetShown(rewardedClose, closable);
    SetShown(rewardedGranted, closable);
    if (Text* t = rewardedCountdown.get()) {
      t->text = Format(sdk.Text("RewardedCountdown"), secondsLeft);
      t->sceneObject().SetActive(!closable);
    }
  }
  SetShown(banner, sdk.IsBannerShown());
  if (SceneObject* b = banner.get(); b && sdk.IsBannerShown()) {
    // The banner is so many pixels tall whatever the canvas scale.
    const Canvas* c = canvas.get();
    // A missing canvas or a factor of 0 counts as 1, which avoids dividing by zero. A 100 pixel
    // banner at scale 0.5 becomes 200 units, drawn as 100 pixels again.
    const float scale = c && c->scaleFactor() > 0 ? c->scaleFactor() : 1.0f;
    RectOf(*b).sizeDelta = {0, float(sdk.BannerHeight()) / scale};
  }
}

}  // namespace trickshot
