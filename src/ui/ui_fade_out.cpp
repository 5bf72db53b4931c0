/*
 * Covers the screen with black between levels, runs one callback when it is covered and another
 * when it has cleared. FadeOut stores the callbacks and the praise flag in static members and then
 * opens the overlay, whose OnEnable picks the text to show. OpenAnimationComplete runs the first
 * callback and starts the closing, and the end of that closing runs the second. As the callbacks
 * are shared statics, a new FadeOut call replaces those still waiting.
 */
#include "src/ui/ui_fade_out.h"

#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "src/audio/sound_manager.h"
#include "src/game/player_data.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/localization.h"
#include "src/ui/ui_builder.h"
#include "src/ui/ui_ingame.h"
#include "src/ui/ui_services.h"

namespace trickshot {

using namespace engine;

void UI_FadeOut::FadeOut(std::function<void(bool)> onOpened, std::function<void()> onClosed, bool showAppreciationText,
                         bool showInter) {
  // Set before the overlay opens, because OnEnable reads it to choose the text.
  showAppreciation = showAppreciationText;
  OnOpened = [onOpened, showInter] {
    if (!showInter) {
      if (onOpened) onOpened(false);
      return;
    }
    // Music stays paused from here until the interstitial reports back, whether or not one was
    // shown. The callback receives that result, and plain false when no interstitial was asked
    // for.
    SoundManager::TogglePauseMusic(true);
    ui_services::ShowInterOnLocation(ui_services::InterLocations::PostLevel, [onOpened](bool shown) {
      SoundManager::TogglePauseMusic(false);
      if (onOpened) onOpened(shown);
    }, 1.0f);
  };
  OnClosed = std::move(onClosed);
  CanvasController::Open(Overlays::FadeOut);
}

void UI_FadeOut::OnEnable() {
  UI_Overlay::OnEnable();
  Text* label = bossText.get();
  if (!label) return;
  // The position in a group of five: indices 4, 9 and 14 give 4 and announce the boss, while 0, 5
  // and 10 give 0 and show no praise.
  const int m = PlayerData::SelectedLevelIdx() % 5;
  if (m == 4) {
    label->sceneObject().SetActive(true);
    label->text = Localization::GetString(TextIds::BossFight);
    label->fontSize = 160;
  } else if (showAppreciation && m != 0 && !niceText.empty()) {
    label->sceneObject().SetActive(true);
    label->text = niceText[size_t(Random::Range(0, int(niceText.size())))];
    label->fontSize = 100;
  } else {
    label->sceneObject().SetActive(false);
  }
}

void UI_FadeOut::OpenAnimationComplete() {
  if (UI_Ingame* hud = inGameScript.get()) hud->StartAnimatingProgressBar();
  UI_Overlay::OpenAnimationComplete();
  if (OnOpened) {
    // The callback is moved out and the static cleared before the call, so a callback that calls
    // FadeOut again does not have its new OnOpened wiped afterwards. OnClosed is handled the same
    // way below.
    std::function<void()> opened = std::move(OnOpened);
    OnOpened = nullptr;
    opened();
  }
  Close([] {
    if (OnClosed) {
      std::function<void()> closed = std::move(OnClosed);
      OnClosed = nullptr;
      closed();
    }
  });
}

SceneObject* UI_FadeOut::Build(Transform* parent) {
  using namespace ui;
  SceneObject* root = Fill("FadeOut", parent);
  root->SetActive(false);
  AddScreenAnimator(root, FadeAnimations());
  auto* fade = root->AddComponent<UI_FadeOut>();
  fade->animOpenName = "FadeOutOpen";
  fade->animCloseName = "FadeOutClosed";
  // Black past the safe frame's edges, so notches and home bars are covered too.
  SceneObject* black = Fill("Black", &root->transform());
  RectOf(*black).sizeDelta = {600, 900};
  AddImage(black, Color(0, 0, 0, 1), 0, true);
  SceneObject* label = Node("BossText", &root->transform(), {0.5f, 0.5f}, {0, 80}, {1040, 260});
  fade->bossText = AddText(label, "", 160, palette::kGold);
  for (const char* id : {"Praise1", "Praise2", "Praise3", "Praise4"}) fade->niceText.push_back(Localization::GetString(id));
  label->SetActive(false);
  return root;
}

}  // namespace trickshot
