/*
 * Makes the interface's types known to the engine and connects the publisher services to their
 * screens. One data asset type and a list of component types are registered first, then three
 * static hooks are filled with functions that build views. It has to run before anything looks up
 * one of these types or calls one of the hooks. A new screen that data files or copies must
 * recreate needs its own line here.
 */
#include "src/ui/ui_types.h"

#include "engine/data/data_asset.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/data_displayers.h"
#include "src/ui/localization.h"
#include "src/ui/ui_all_stars_button.h"
#include "src/ui/ui_debug_menu.h"
#include "src/ui/ui_exit.h"
#include "src/ui/ui_fade_out.h"
#include "src/ui/ui_game_over.h"
#include "src/ui/ui_generic_alert.h"
#include "src/ui/ui_ingame.h"
#include "src/ui/ui_level_element.h"
#include "src/ui/ui_level_select.h"
#include "src/ui/ui_main.h"
#include "src/ui/ui_pause.h"
#include "src/ui/ui_replay.h"
#include "src/ui/ui_revive.h"
#include "src/ui/button_base.h"
#include "src/ui/ui_extra_bullets_button.h"
#include "src/ui/ui_more_apps_button.h"
#include "src/game/tutorial.h"
#include "src/ui/ui_settings.h"
#include "src/ui/ui_skip_button.h"
#include "src/ui/ui_victory.h"
#include "src/services/nim_wrapper.h"
#include "src/services/sdk_simulator.h"
#include "src/ui/native_campaign_controller.h"
#include "src/ui/sdk_simulator_view.h"
#include "src/ui/ui_no_internet_hud.h"
#include "src/ui/ui_splash.h"

namespace trickshot {

void RegisterUiTypes() {
  // The text table is a data asset, not a component, so it goes through a different registry from
  // the types below.
  engine::RegisterDataAssetType<Localization>();
  engine::RegisterComponentType<CanvasController>();
  engine::RegisterComponentType<UI_Main>();
  engine::RegisterComponentType<UI_Ingame>();
  engine::RegisterComponentType<UI_LevelSelect>();
  engine::RegisterComponentType<UI_LevelElement>();
  engine::RegisterComponentType<ContinuousScroll>();
  engine::RegisterComponentType<UI_Replay>();
  engine::RegisterComponentType<UI_FadeOut>();
  engine::RegisterComponentType<UI_Victory>();
  engine::RegisterComponentType<UI_GameOver>();
  engine::RegisterComponentType<UI_Pause>();
  engine::RegisterComponentType<UI_Settings>();
  engine::RegisterComponentType<UI_Exit>();
  engine::RegisterComponentType<UI_GenericAlert>();
  engine::RegisterComponentType<UI_Revive>();
  engine::RegisterComponentType<UI_Skins>();
  engine::RegisterComponentType<UI_ExtraBulletsButton>();
  engine::RegisterComponentType<UI_MoreAppsButton>();
  engine::RegisterComponentType<UI_RateUs>();
  engine::RegisterComponentType<ButtonUrl>();
  // Tutorial comes from the game folder, yet it is registered here along with the screens.
  engine::RegisterComponentType<Tutorial>();
  engine::RegisterComponentType<UI_DebugMenu>();
  engine::RegisterComponentType<DebugButton>();
  engine::RegisterComponentType<DebugInput>();
  engine::RegisterComponentType<DebugThemeElement>();
  engine::RegisterComponentType<DebugSkipLevelButton>();
  engine::RegisterComponentType<HideDebugOnProd>();
  engine::RegisterComponentType<UI_SkipButton>();
  engine::RegisterComponentType<UI_AllStarsButton>();
  engine::RegisterComponentType<TextDataDisplayer>();
  engine::RegisterComponentType<ImageDataDisplayer>();
  // The publisher services' screens: the splash, the banners' strip, the no-internet popup, the
  // native campaign, and the SDK simulator's adverts.
  engine::RegisterComponentType<NoInternetHUD>();
  engine::RegisterComponentType<NativeCampaignController>();
  engine::RegisterComponentType<SdkSimulatorView>();
  // The services call these pointers when they need a view, so they can create screens without
  // depending on the interface code. Each function must keep the signature its hook expects.
  NimWrapper::makeSplash = &ui::MakeSplash;
  NimWrapper::makeBannersBackground = &ui::MakeBannersBackground;
  // This hook takes a static function of the component registered above, where the other two take
  // free functions.
  SdkSimulator::makeView = &SdkSimulatorView::Create;
}

}  // namespace trickshot
