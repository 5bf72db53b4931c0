// The game's screen trees, made in code when the canvas controller is created. Each screen
// class builds its own tree (its static Build, in its own file); this file puts them together
// under the canvas and the safe-area frame, in draw order.
#include "engine/core/scene_object.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/localization.h"
#include "src/ui/ui_builder.h"
#include "src/ui/ui_debug_menu.h"
#include "src/ui/ui_exit.h"
#include "src/ui/ui_fade_out.h"
#include "src/ui/ui_game_over.h"
#include "src/ui/ui_generic_alert.h"
#include "src/ui/ui_ingame.h"
#include "src/ui/ui_level_select.h"
#include "src/ui/ui_main.h"
#include "src/ui/ui_pause.h"
#include "src/ui/ui_replay.h"
#include "src/ui/ui_revive.h"
#include "src/ui/ui_settings.h"
#include "src/ui/ui_victory.h"
#include "src/ui/native_campaign_controller.h"

namespace trickshot {

using namespace engine;

void BuildGameScreens(CanvasController& controller) {
  using namespace ui;
  SceneObject& root = controller.sceneObject();
  RectOf(root);
  Canvas* canvas = root.GetComponent<Canvas>();
  if (!canvas) canvas = root.AddComponent<Canvas>();
  canvas->sortingOrder = 10;
  controller.canvas = canvas;
  CanvasScaler* scaler = root.GetComponent<CanvasScaler>();
  if (!scaler) scaler = root.AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1080, 1920};
  scaler->matchWidthOrHeight = 0;  // the design is 1080 wide; taller phones get more height

  SceneObject* frame = Fill("SafeFrame", &root.transform());
  controller.narrowViewScaler = &RectOf(*frame);
  Transform* f = &frame->transform();

  // Draw order: panels, the replay layer, popups, then the fade over everything.
  SceneObject* main = UI_Main::Build(f);
  if (UI_Main* menu = main->GetComponent<UI_Main>()) menu->nativeCampaignObject = NativeCampaignController::Build(&main->transform());
  SceneObject* ingame = UI_Ingame::Build(f);
  SceneObject* levelSelect = UI_LevelSelect::Build(f);
  SceneObject* skins = UI_Skins::Build(f);
  SceneObject* replay = UI_Replay::Build(f);
  SceneObject* settings = UI_Settings::Build(f);
  SceneObject* pause = UI_Pause::Build(f);
  SceneObject* gameOver = UI_GameOver::Build(f);
  SceneObject* victory = UI_Victory::Build(f);
  SceneObject* revive = UI_Revive::Build(f);
  SceneObject* exit = UI_Exit::Build(f);
  controller.alert = &UI_GenericAlert::Build(f)->sceneObject();
  SceneObject* fade = UI_FadeOut::Build(f);
  if (UI_FadeOut* fadeOut = fade->GetComponent<UI_FadeOut>()) fadeOut->inGameScript = ingame->GetComponent<UI_Ingame>();

  UI_DebugMenu::Build(f);  // over every screen (development builds only)
  controller.panels = {main, ingame, levelSelect, skins};
  controller.popups = {settings, pause, gameOver, revive, victory, exit};
  controller.overlays = {replay, fade};

  // Over everything, the whole screen: the loading sign and the blocker shown while screens move.
  SceneObject* loading = Fill("Loading", &root.transform());
  RectOf(*loading).sizeDelta = {600, 900};
  AddImage(loading, Color(0, 0, 0, 0.6f), 0, true);
  SceneObject* loadingText = Node("Text", &loading->transform(), {0.5f, 0.5f}, {0, 0}, {900, 140});
  AddText(loadingText, Localization::GetString("Loading"), kTitleSize - 16, Color::White());
  loading->SetActive(false);
  controller.loading = loading;
  SceneObject* blocker = Fill("InteractionBlocker", &root.transform());
  RectOf(*blocker).sizeDelta = {600, 900};
  blocker->AddComponent<TouchArea>();
  blocker->SetActive(false);
  controller.interactionBlocker = blocker;
}

}  // namespace trickshot
