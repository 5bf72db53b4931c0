/*
 * Keeps at most one connection popup through a single static handle that Show, IsShown and Hide
 * share. Show builds the tree and stores its root; the OK button and the back key both end in
 * Hide, which clears NetworkCheck's flag, destroys the tree and empties the handle. Because these
 * functions are static, callers need no instance.
 */
#include "src/ui/ui_no_internet_hud.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/platform/input.h"
#include "engine/ui/selectable.h"
#include "src/services/network_check.h"
#include "src/ui/localization.h"
#include "src/ui/ui_builder.h"

namespace trickshot {

using namespace engine;

namespace {
Handle<SceneObject>& Shown() {
  static Handle<SceneObject> shown;
  return shown;
}
}  // namespace

void NoInternetHUD::Show() {
  if (Shown()) return;
  // Without a running engine no tree can be built, and the null result takes the failure path
  // below.
  SceneObject* popup = Engine::CurrentOrNull() ? Build() : nullptr;
  if (!popup) {
    // Nothing to show: the flag must not stay up, or the back key would be dead for good.
    Log::Warning("The no-internet popup cannot be shown");
    NetworkCheck::isNetworkPopupActive = false;
    return;
  }
  Shown() = popup;
}

bool NoInternetHUD::IsShown() { return bool(Shown()); }

void NoInternetHUD::Hide() {
  NetworkCheck::isNetworkPopupActive = false;
  if (SceneObject* popup = Shown().get()) Destroy(popup);
  // Emptied at once, so a Show right after Hide builds a new popup instead of returning early.
  // With nothing shown, Hide just clears the flag.
  Shown().Reset();
}

void NoInternetHUD::Update() {
  if (Input::GetKeyDown(Key::Back)) Hide();
}

// Does not record its result in Shown(); a popup built by calling this directly would be unknown
// to IsShown and Hide.
SceneObject* NoInternetHUD::Build() {
  using namespace ui;
  SceneObject* root = CreateUIObject("NoInternetHUD");
  // Keeps the popup across scene loads, so it goes away through Hide and not with the level.
  root->DontDestroyOnLoad();
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = 60;  // over the game's screens and the banner, under the SDK's adverts
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1080, 1920};
  scaler->matchWidthOrHeight = 0;
  root->AddComponent<NoInternetHUD>();
  SceneObject* dim = Fill("Dim", &root->transform());
  AddImage(dim, palette::kDim, 0, true);  // takes the touches meant for the game below
  SceneObject* window = Node("Window", &root->transform(), {0.5f, 0.5f}, {0, 0}, {900, 760});
  AddImage(window, palette::kCard, 56, true);
  SceneObject* band = Node("TitleBand", &window->transform(), {0.5f, 1}, {0, 0}, {900, 200});
  RectOf(*band).pivot = {0.5f, 1};
  AddImage(band, palette::kStop, 56);
  SceneObject* title = Node("Title", &band->transform(), {0.5f, 0.5f}, {0, 0}, {800, 180});
  AddText(title, Localization::GetString("NoInternetTitle"), kTitleSize - 8, Color::White());
  SceneObject* body = Node("Body", &window->transform(), {0.5f, 0.5f}, {0, 20}, {780, 300});
  Text* text = AddText(body, Localization::GetString("NoInternetBody"), kBodySize, palette::kInk, false);
  // The message wraps within 780 units, leaving 60 on each side of the 900-wide card.
  text->wrap = true;
  Button* ok = AddButton(&window->transform(), "OkButton", {0.5f, 0}, {0, 130}, {560, 150}, palette::kAgain,
                         Localization::GetString("NoInternetOk"));
  ok->onClick.Subscribe([] { Hide(); });
  return root;
}

}  // namespace trickshot
