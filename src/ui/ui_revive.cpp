/*
 * Builds and runs two separate screens, the revive offer and the skins page. In the revive popup
 * the offer's button stays untouched until the opening animation ends, and then both that button
 * and "no thanks" lead through ClickedNoThanks to the game-over popup. The skins page shows one
 * line of text and returns to the main panel.
 */
#include "src/ui/ui_revive.h"

#include "engine/core/scene_object.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/localization.h"
#include "src/ui/ui_builder.h"

namespace trickshot {

using namespace engine;

void UI_Revive::OpenAnimationComplete() {
  UI_Popup::OpenAnimationComplete();
  if (UI_ExtraBulletsButton* b = extraBulletsButton.get()) b->EnableButton();
}

void UI_Revive::ClickedNoThanks() {
  // The game-over popup is opened from Close's callback rather than beside this one.
  Close([] { CanvasController::Open(Popups::GameOver); });
}

void UI_Revive::DeclareMethods(MethodTable& m) {
  UI_Popup::DeclareMethods(m);
  m.Add("ClickedNoThanks", [this] { ClickedNoThanks(); });
}

SceneObject* UI_Revive::Build(Transform* parent) {
  using namespace ui;
  PopupParts p = MakePopup(parent, "Revive", {900, 900}, palette::kCard, palette::kAgain,
                           Localization::GetString("ReviveTitle"));
  auto* revive = p.root->AddComponent<UI_Revive>();
  Transform* card = &p.window->transform();
  SceneObject* body = Node("Body", card, {0.5f, 0.5f}, {0, 150}, {780, 90});
  AddText(body, Localization::GetString("ReviveBody"), kBodySize, palette::kInk, false);
  Button* noThanks = AddButton(card, "NoThanksButton", {0.5f, 0.5f}, {0, -300}, {500, 130}, palette::kQuiet,
                               Localization::GetString("NoThanks"), kBodySize - 4);
  noThanks->actions.push_back({revive, "ClickedNoThanks"});
  // The offer takes the "no thanks" object as an argument, so that button has to be built first.
  revive->extraBulletsButton = UI_ExtraBulletsButton::Build(card, {0, -60}, &noThanks->sceneObject());
  // The offer's own button goes on like "no thanks": no shots are granted from it.
  revive->extraBulletsButton->transform().Find("Button")->sceneObject().GetComponent<Button>()->actions.push_back(
      {revive, "ClickedNoThanks"});
  return p.root;
}

// The back key is ignored on this panel, so the page's back button is what brings the player here.
void UI_Skins::Back() {
  Close([] { CanvasController::Open(Panels::Main); });
}

void UI_Skins::DeclareMethods(MethodTable& m) {
  UI_Panel::DeclareMethods(m);
  m.Add("Back", [this] { Back(); });
}

SceneObject* UI_Skins::Build(Transform* parent) {
  using namespace ui;
  PageParts page = MakePage(parent, "Skins", Localization::GetString("SkinsTitle"));
  SceneObject* root = page.root;
  auto* skins = root->AddComponent<UI_Skins>();
  skins->animOpenName = "PanelFadeOpen";
  skins->animCloseName = "PanelFadeClosed";
  // Resolved by name through the entry added in DeclareMethods, so both strings must agree.
  page.back->actions.push_back({skins, "Back"});
  SceneObject* soon = Node("Soon", &root->transform(), {0.5f, 0.5f}, {0, 0}, {900, 120});
  AddText(soon, Localization::GetString("SkinsSoon"), kBodySize, Color(1, 1, 1, 0.8f), false);
  return root;
}

}  // namespace trickshot
