/*
 * Builds two pieces of interface in code, each on its own canvas: the start-up splash and the
 * strip behind the banner. The sorting orders decide the stacking, with the splash at 90 above the
 * strip at 50. The splash lays out against a reference size, while the strip works in raw pixels.
 */
#include "src/ui/ui_splash.h"

#include "engine/core/scene_object.h"
#include "src/ui/localization.h"
#include "src/ui/ui_builder.h"

namespace trickshot::ui {

using namespace engine;

SceneObject* MakeSplash() {
  SceneObject* root = CreateUIObject("Splash");
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = 90;  // over the game, under the SDK's own adverts
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1080, 1920};
  // Zero scales by width alone: a screen 1440 pixels wide gives 1440 / 1080, about 1.33, whatever
  // its height.
  scaler->matchWidthOrHeight = 0;
  SceneObject* back = Fill("Background", &root->transform());
  AddImage(back, palette::kMenuTop, 0, true);  // nothing below takes a touch meanwhile
  SceneObject* name = Node("GameName", &root->transform(), {0.5f, 0.5f}, {0, 160}, {1000, 220});
  AddText(name, Localization::GetString("GameTitle"), 170, Color::White());
  SceneObject* tagline = Node("Tagline", &root->transform(), {0.5f, 0.5f}, {0, 10}, {1000, 90});
  AddText(tagline, Localization::GetString("Tagline"), kBodySize, palette::kGold, false);
  SceneObject* loading = Node("Loading", &root->transform(), {0.5f, 0}, {0, 260}, {800, 90});
  AddText(loading, Localization::GetString("Loading"), kBodySize - 6, Color(1, 1, 1, 0.75f), false);
  return root;
}

SceneObject* MakeBannersBackground(Transform* parent) {
  SceneObject* holder = CreateUIObject("BannersCanvas", parent);
  auto* canvas = holder->AddComponent<Canvas>();
  canvas->sortingOrder = 50;  // over the game's screens, under the banner itself
  auto* scaler = holder->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaleMode::ConstantPixelSize;  // units are the banner's pixels
  scaler->scaleFactor = 1;
  SceneObject* strip = CreateUIObject("BannersBackground", &holder->transform());
  strip->SetTag("BannersBackground");
  RectTransform& rect = RectOf(*strip);
  // The anchors span the full width at the bottom edge, so with a zero sizeDelta the strip is as
  // wide as its canvas but has no height until it is sized.
  rect.anchorMin = {0, 0};
  rect.anchorMax = {1, 0};
  rect.pivot = {0.5f, 0.5f};
  rect.sizeDelta = {0, 0};
  AddImage(strip, Color(0.05f, 0.06f, 0.09f, 1));
  strip->SetActive(false);
  // The strip is returned, not its canvas; the canvas is the strip's parent and stays active.
  return strip;
}

}  // namespace trickshot::ui
