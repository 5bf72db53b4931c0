/*
 * Shows a popup asking whether to leave the game, with one button that quits the application and
 * one that only closes the popup. Build makes the card and stores both buttons in handles, and
 * Awake turns those handles into click listeners.
 */
#include "src/ui/ui_exit.h"

#include "engine/core/scene_object.h"
#include "engine/platform/device.h"
#include "src/ui/localization.h"
#include "src/ui/ui_builder.h"

namespace trickshot {

using namespace engine;

void UI_Exit::Awake() {
  UI_Popup::Awake();
  // The handles must be set before Awake runs: an empty one is skipped silently and its button
  // gets no listener here.
  if (Button* b = yesButton.get()) b->onClick.Subscribe([this] { OnYesButtonClicked(); });
  if (Button* b = noButton.get()) b->onClick.Subscribe([this] { OnNoButtonClicked(); });
}

void UI_Exit::OnYesButtonClicked() { Device::Quit(); }

SceneObject* UI_Exit::Build(Transform* parent) {
  using namespace ui;
  PopupParts p = MakePopup(parent, "Exit", {860, 720}, palette::kCard, palette::kBand,
                           Localization::GetString("ExitTitle"));
  Transform* card = &p.window->transform();
  SceneObject* body = Node("Body", card, {0.5f, 0.5f}, {0, 60}, {760, 90});
  AddText(body, Localization::GetString("ExitBody"), kBodySize, palette::kInk, false);
  Button* yes = AddButton(card, "YesButton", {0.5f, 0.5f}, {-190, -170}, {340, 150}, palette::kStop,
                          Localization::GetString("ExitYes"));
  Button* no = AddButton(card, "NoButton", {0.5f, 0.5f}, {190, -170}, {340, 150}, palette::kGo,
                         Localization::GetString("ExitNo"));
  auto* exit = p.root->AddComponent<UI_Exit>();
  exit->yesButton = yes;
  exit->noButton = no;
  return p.root;
}

}  // namespace trickshot
