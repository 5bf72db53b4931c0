/*
 * Runs the debug menu, from building its rows to applying what they change. Build assembles the
 * tree with one template per kind of row, and switching the root on runs Awake, which copies the
 * templates into buttons, inputs and theme rows and leaves the menu closed. The list of elements
 * holds the rows that open and close together, while the toggle is kept out of it. A row's action
 * changes shared settings, the game manager or the services, and RefreshTitles then rewrites the
 * labels from the state it reads back. Where debug_build::enabled is false, Awake switches the
 * root off and builds nothing.
 */
#include "src/ui/ui_debug_menu.h"

#include "engine/core/log.h"
#include "engine/core/number_text.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/data/instantiate.h"
#include "engine/platform/input.h"
#include "engine/platform/kv_store.h"
#include "engine/ui/ui_system.h"
#include "src/audio/click_sounds.h"
#include "src/audio/sound_manager.h"
#include "src/game/game_manager.h"
#include "src/game/game_settings.h"
#include "src/game/level_assets.h"
#include "src/services/ab_test.h"
#include "src/services/nim_wrapper.h"
#include "src/services/sdk_simulator.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/ui_builder.h"
#include "src/ui/ui_ingame.h"
#include "src/ui/ui_level_element.h"
#include "src/ui/ui_pause.h"

#include <algorithm>
#include <charconv>
#include <type_traits>

namespace trickshot {

using namespace engine;

// --- the services seam ---

const std::vector<std::string>& DebugServices::Groups() {
  static const std::vector<std::string> groups = {"Control", "GroupA", "GroupB", "GroupC", "GroupD", "GroupAll"};
  return groups;
}

// The functions capture nothing and look up the wrapper and the simulator when called, so the set
// can be made before either is in use.
DebugServices DebugServices::Default() {
  DebugServices s;
  // Adverts are on when the wrapper asks for them and the simulated SDK offers them; the switch
  // turns both on or both off, so a tester sees every advert route.
  s.adsActive = [] {
    NimWrapper* w = NimWrapper::Existing();
    // Without a wrapper the simulator alone decides.
    return (!w || w->IsAdsActive()) && SdkSimulator::Get().AdvertsOffered();
  };
  s.toggleAds = [] {
    // Worked out before anything changes, because adsActive reads both sides. With the wrapper on
    // and the simulator off the answer is "off", so both are to end up on.
    const bool on = !DebugServices::Default().adsActive();
    SdkSimulator::Get().SetAdvertsOffered(on);
    // ToggleAds flips rather than sets, so it is called only when the wrapper differs from the
    // wanted state.
    if (NimWrapper* w = NimWrapper::Instance(); w && w->IsAdsActive() != on) w->ToggleAds();
  };
  // The wrapper's group; switching it re-chooses the funnel and rebuilds the level in play.
  s.activeTestGroup = [] {
    NimWrapper* w = NimWrapper::Existing();
    return ABTestGroupName(w ? w->GetActiveTestGroup() : ABTestGroup::Control);
  };
  s.switchABTest = [] {
    if (NimWrapper* w = NimWrapper::Instance()) w->SwitchABTest_Debug();
    if (GameController* c = GameManager::CurrentGameController()) c->ResetLevel();
  };
  return s;
}

// --- the elements ---

void DebugButton::Setup(const std::string& titleText, std::function<void()> onClick) {
  if (Text* t = title.get()) t->text = titleText;
  if (Button* b = button.get()) {
    // Setup can run more than once on a button, as it does for the menu toggle and "Skip level".
    // The old listener has to go first, or one tap would run both actions. An empty action leaves
    // the button without a listener, marked by 0.
    b->onClick.Unsubscribe(listener_);
    listener_ = onClick ? b->onClick.Subscribe(std::move(onClick)) : 0;
  }
}

void DebugButton::SetText(const std::string& group) {
  std::string name = group;
  // Cuts out each "Group", so "GroupA" shows as "A" and "GroupAll" as "All", while "Control" stays
  // whole.
  for (size_t at = name.find("Group"); at != std::string::npos; at = name.find("Group")) name.erase(at, 5);
  if (Text* t = title.get()) t->text = "Toggle A/B Group: " + name;
}

void DebugButton::OnDestroy() {
  if (Button* b = button.get()) b->onClick.Unsubscribe(listener_);
}

// listener_ is not visited: it stands for a subscription on this one button, and Setup gives each
// button its own.
void DebugButton::Reflect(FieldVisitor& v) {
  v.Field("title", title);
  v.Field("button", button);
}

void DebugInput::Setup(const std::string& title, const std::string& value,
                       std::function<void(const std::string&)> onChanged) {
  if (Text* t = titleText.get()) t->text = title;
  if (InputField* f = inputField.get()) {
    // The old listener is removed before the text is set and the new one added after it, so
    // filling in the start value triggers neither.
    f->onValueChanged.Unsubscribe(listener_);
    f->SetTextWithoutNotify(value);
    listener_ = f->onValueChanged.Subscribe(std::move(onChanged));
  }
}

// Puts a text into the field without a notification. CheckValueChanged calls it from within the
// field's own change callback, and a notifying call would enter that callback again.
void DebugInput::OnValueChanged(const std::string& str) {
  if (InputField* f = inputField.get()) f->SetTextWithoutNotify(str);
}

void DebugInput::OnDestroy() {
  if (InputField* f = inputField.get()) f->onValueChanged.Unsubscribe(listener_);
}

void DebugInput::Reflect(FieldVisitor& v) {
  v.Field("inputField", inputField);
  v.Field("titleText", titleText);
}

void DebugThemeElement::OnSelected(bool aIsOn) {
  // Taps switch a theme's toggle both ways; only switching on applies a theme.
  if (!aIsOn) return;
  const ColorStyleData* style = ColorStyles::GetColorStyle(colorStyles);
  GameController* controller = GameManager::CurrentGameController();
  if (style && controller && controller->GetLevel()) controller->GetLevel()->UpdateTheme(*style);
  // Runs even when no style or level was found, so the HUD is brought up to date in either case.
  if (UI_Ingame* hud = CanvasController::GetPanel<UI_Ingame>()) hud->UpdateUITheme();
}

void DebugThemeElement::Reflect(FieldVisitor& v) {
  v.Field("themeToggles", themeToggles);
  v.Field("themeNames", themeNames);
  v.Field("colorStyles", colorStyles);
}

void DebugSkipLevelButton::Start() {
  if (debug_build::enabled) sceneObject().SetActive(true);
}

// Acts only while a level is being played, so a level that has already ended is not completed
// again.
void DebugSkipLevelButton::OnButtonClick() {
  if (GameController* c = GameManager::CurrentGameController(); c && PlayerData::LevelState() == PlayerData::LevelStateEnum::Playing)
    c->LevelCompleteWithSkip();
}

void HideDebugOnProd::Awake() {
  if (!debug_build::enabled) sceneObject().SetActive(false);
}

// --- the menu builder ---

void DebugMenuBase::CreateMenu() {
  elements.clear();
  if (DebugButton* tpl = debugButtonTemplate.get()) {
    // The templates are active only while they are being copied, so that the copies start out
    // active; both are hidden again further down.
    tpl->sceneObject().SetActive(true);
    debugButton = CreateButton("Toggle debug menu", [this] { ClickedToggleActive(); });
    // Relies on CreateButton having just appended the toggle as the last element. Left in the
    // list, it would be hidden along with the rows and could not open the menu again.
    if (debugButton) elements.pop_back();  // the toggle is not one of the elements it shows and hides
    if (debugButton) debugButton->transform().SetAsFirstSibling();
  }
  if (DebugInput* tpl = debugInputTemplate.get()) tpl->sceneObject().SetActive(true);
  // The derived menu adds its rows here, so this has to come before the templates are switched
  // off.
  CreateAllInputs();
  if (DebugInput* tpl = debugInputTemplate.get()) tpl->sceneObject().SetActive(false);
  if (DebugButton* tpl = debugButtonTemplate.get()) tpl->sceneObject().SetActive(false);
  // Closed until it is asked for: every build of the game on the desktop is a development one.
  isActive = true;
  // Flips the flag just set to true, so the menu closes by the same path as a tap: rows off,
  // toggle transparent, OnDebugtoggle called.
  ClickedToggleActive();
}

// Copies the template beside itself and appends the copy to the elements, whose order later
// decides the rows' positions. Returns null without a template or when the copy has no
// DebugButton, so callers must check the result.
DebugButton* DebugMenuBase::CreateButton(const std::string& title, std::function<void()> onClick) {
  DebugButton* tpl = debugButtonTemplate.get();
  if (!tpl) return nullptr;
  SceneObject* copy = Instantiate(tpl->sceneObject(), tpl->transform().parent(), false);
  DebugButton* b = copy ? copy->GetComponent<DebugButton>() : nullptr;
  if (!b) return nullptr;
  // Not a unique name: buttons made with an empty title are all called "Debug_".
  copy->SetName("Debug_" + title);
  b->Setup(title, std::move(onClick));
  elements.emplace_back(copy);
  return b;
}

DebugInput* DebugMenuBase::CreateInput(const std::string& title, std::function<void(const std::string&)> onChanged,
                                       std::function<std::string()> getValue) {
  DebugInput* tpl = debugInputTemplate.get();
  if (!tpl) return nullptr;
  SceneObject* copy = Instantiate(tpl->sceneObject(), tpl->transform().parent(), false);
  DebugInput* input = copy ? copy->GetComponent<DebugInput>() : nullptr;
  if (!input) return nullptr;
  copy->SetName("Debug_" + title);
  // getValue is read once for the starting text; a later change of the value elsewhere does not
  // reach the field by itself.
  input->Setup(title, getValue ? getValue() : std::string(), std::move(onChanged));
  elements.emplace_back(copy);
  return input;
}

namespace {
std::string NumberText(float v) {
  // Gives six decimals, then loses the trailing zeros and a bare point: 0.5 goes from "0.500000"
  // to "0.5", and 100 from "100.000000" to "100". The point stops the trimming before it reaches
  // the whole part.
  std::string s = std::to_string(v);
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}
std::string NumberText(int v) { return std::to_string(v); }
template <class N>
bool Parse(const std::string& text, N& value) {
  if constexpr (std::is_floating_point_v<N>) {
    double number = 0;
    if (!engine::ParseFiniteNumber(text, number)) return false;
    value = static_cast<N>(number);
    return true;
  } else {
    // The whole text must be one number that fits the type: "12" passes, while "12a", an empty
    // text and a value out of range fail.
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
  }
}
}  // namespace

// Passes a parsed value on, or overwrites the rejected text with the current value. Typing "12a"
// into an int field that stands for 12 brings back "12" and calls no onChanged.
template <class N>
void DebugMenuBase::CheckValueChanged(bool parsed, N value, DebugInput* dbgInput, const std::function<void(N)>& onChanged,
                                      const std::function<N()>& getValue) {
  if (parsed) {
    if (onChanged) onChanged(value);
  } else if (dbgInput && getValue) {
    dbgInput->OnValueChanged(NumberText(getValue()));
  }
}

template <class N>
DebugInput* DebugMenuBase::CreateNumberInput(const std::string& title, std::function<void(N)> onChanged,
                                             std::function<N()> getValue) {
  // The callback needs the input it belongs to, which exists only once CreateInput has returned.
  // The shared slot is created empty and filled afterwards; until then CheckValueChanged sees null
  // and leaves the field alone.
  auto holder = std::make_shared<DebugInput*>(nullptr);
  DebugInput* input = CreateInput(
      title, [holder, onChanged, getValue](const std::string& text) {
        N v{};
        const bool ok = Parse(text, v);
        CheckValueChanged<N>(ok, v, *holder, onChanged, getValue);
      },
      [getValue] { return getValue ? NumberText(getValue()) : std::string(); });
  *holder = input;
  return input;
}

DebugInput* DebugMenuBase::CreateInput(const std::string& title, std::function<void(float)> onChanged,
                                       std::function<float()> getValue) {
  return CreateNumberInput<float>(title, std::move(onChanged), std::move(getValue));
}

DebugInput* DebugMenuBase::CreateInput(const std::string& title, std::function<void(int)> onChanged,
                                       std::function<int()> getValue) {
  return CreateNumberInput<int>(title, std::move(onChanged), std::move(getValue));
}

// The one path for opening and closing: it flips the flag, applies it to the rows and the toggle,
// and calls OnDebugtoggle last, when isActive already has its new value.
void DebugMenuBase::ClickedToggleActive() {
  isActive = !isActive;
  for (auto& h : elements)
    if (SceneObject* o = h.get()) o->SetActive(isActive);
  if (DebugButton* toggle = debugButton.get()) {
    if (Image* image = toggle->GetComponent<Image>()) {
      // Closed, the toggle turns transparent instead of inactive, because an inactive object could
      // not be tapped to open the menu again. Its caption is a separate Text and is hidden below.
      image->color.a = isActive ? 1.0f : 0.0f;
      image->alphaHitTestMinimumThreshold = 0;  // the invisible button still takes touches
    }
    if (Text* t = toggle->title.get()) t->sceneObject().SetActive(isActive);
  }
  OnDebugtoggle();
}

// --- the game's menu ---

namespace {
GameManager* Manager() { return GameManager::Existing(); }
UI_Ingame* Hud() { return CanvasController::GetPanel<UI_Ingame>(); }
}  // namespace

void UI_DebugMenu::Awake() {
  if (!debug_build::enabled) {
    sceneObject().SetActive(false);
    return;
  }
  CreateMenu();
  BuildThemes();
  // CreateMenu has already closed the menu, but the theme rows did not exist then; this second
  // call hides them too.
  OnDebugtoggle();
}

void UI_DebugMenu::BuildThemes() {
  ColorStyles* styles = ColorStyles::Instance();
  DebugThemeElement* tpl = themeTemplate.get();
  if (!styles || !tpl) return;
  const ColorStyleData* current = Manager() ? Manager()->GetCurrentColorStyleData() : nullptr;
  // Index 0 stands when there is no current style or no style of that name, so the first theme is
  // ticked.
  themeSelectedIndex = 0;
  for (size_t i = 0; i < styles->colorStyles.size(); ++i)
    if (current && styles->colorStyles[i].name == current->name) {
      themeSelectedIndex = int(i);
      break;
    }
  tpl->sceneObject().SetActive(true);
  Transform* parent = debugThemesParent ? &debugThemesParent->transform() : tpl->transform().parent();
  for (size_t i = 0; i < styles->colorStyles.size(); ++i) {
    SceneObject* copy = Instantiate(tpl->sceneObject(), parent, false);
    DebugThemeElement* e = copy ? copy->GetComponent<DebugThemeElement>() : nullptr;
    if (!e) continue;
    copy->SetName("Theme_" + styles->colorStyles[i].name);
    e->colorStyles = styles->colorStyles[i].name;
    if (Text* t = e->themeNames.get()) t->text = e->colorStyles;
    // Rows are 92 units high and 104 apart, leaving 12 between them: the third sits at -208. The
    // position follows the style's index, so a copy that failed leaves a gap.
    RectOf(*copy).anchoredPosition.y = -float(i) * 104;
    if (Toggle* toggle = e->themeToggles.get()) {
      toggle->SetIsOnWithoutNotify(int(i) == themeSelectedIndex);
      // The other toggles are cleared without notification, so picking a theme calls OnSelected
      // for that theme alone.
      toggle->onValueChanged.Subscribe([this, e](bool on) {
        if (on)  // one theme at a time
          for (auto& h : themesObj)
            if (SceneObject* o = h.get())
              if (auto* other = o->GetComponent<DebugThemeElement>(); other && other != e && other->themeToggles)
                other->themeToggles->SetIsOnWithoutNotify(false);
        e->OnSelected(on);
      });
    }
    themesObj.emplace_back(copy);
  }
  tpl->sceneObject().SetActive(false);
}

void UI_DebugMenu::Update() {
  // The key opens and closes at once; the hold applies only to the on-screen toggle.
  if (Input::GetKeyDown(Key::F1)) ClickedToggleActive();
  // Remembers when the press began, so that ClickedToggleButton can tell how long it lasted by the
  // time the click arrives.
  if (Input::GetMouseButtonDown(0)) pressStart_ = Time::realtimeSinceStartup();
}

void UI_DebugMenu::ClickedToggleButton() {
  // Closed, the invisible toggle opens the menu only after a hold, so a stray tap does not.
  const float held = pressStart_ < 0 ? 0.0f : Time::realtimeSinceStartup() - pressStart_;
  // Closing needs no hold. A negative pressStart_ means no press has been seen and counts as held
  // for 0 seconds. The times are real ones, so slow motion does not lengthen the hold.
  if (!isActive && held < kHoldSeconds) return;
  ClickedToggleActive();
}

void UI_DebugMenu::CreateAllInputs() {
  // CreateMenu gave the toggle a plain action; this replaces it with the one that asks for a hold.
  if (DebugButton* toggle = debugButton.get()) toggle->Setup("Toggle debug menu", [this] { ClickedToggleButton(); });
  // Most titles start empty because they depend on the current state; RefreshTitles fills them in
  // at the end.
  bloodButton = CreateButton("", [this] { ToggleBlood(); });
  toggleInGameUi = CreateButton("", [this] { ToggleInGameUI(); });
  delayVictoryScreen = CreateButton("", [this] { ToggleVictoryScreenDelay(); });
  newAimControlls = CreateButton("", [this] { ToggleAimControlls(); });
  bulletKillPlayer = CreateButton("", [this] { ToggleBulletKillPlayer(); });
  toggleAds = CreateButton("", [this] { ToggleAds(); });
  CreateABDebugButton();
  unlockLevels = CreateButton("", [this] { ToggleUnlockLevels(); });
  // Made without an action at first, because the action needs a component that can only be added
  // once the button exists.
  skipLevel = CreateButton("Skip level", nullptr);
  if (DebugButton* skip = skipLevel.get()) {
    auto* skipper = skip->sceneObject().AddComponent<DebugSkipLevelButton>();
    skip->Setup("Skip level", [skipper] { skipper->OnButtonClick(); });
  }
  // The lambdas are wrapped by hand: one that takes a float would also convert to the int
  // overload's function type, and the call would be ambiguous.
  CreateInput("Slow motion x", std::function<void(float)>([](float v) {
                // 0.25 is stored, while 0, negative numbers and 2 are ignored and the setting
                // keeps its value.
                if (v > 0 && v <= 1) GameSettings::InGame().slowMotionMultiplier = v;
              }),
              std::function<float()>([] { return GameSettings::InGame().slowMotionMultiplier; }));
  // One column, top down, under the toggle.
  float y = 0;
  // Only rows that still exist take a place, so there are no gaps. With all ten rows made, the
  // first sits at 0 and the last at -936.
  for (auto& h : elements)
    if (SceneObject* o = h.get()) {
      RectOf(*o).anchoredPosition.y = y;
      y -= 104;
    }
  RefreshTitles();
}

void UI_DebugMenu::CreateABDebugButton() {
  toggleABGroup = CreateButton("", [this] { ToggleAB(); });
}

// The labels follow two patterns. Those for blood, in-game UI and aim name what a tap will do, as
// "Turn Off blood" does while blood is shown; those for end screen delay, bullet, adverts and
// levels name the present state. Keep this in mind when adding one.
void UI_DebugMenu::RefreshTitles() {
  const InGameSettings& in = GameSettings::InGame();
  GameManager* m = Manager();
  // Only the labels change: each button keeps its action.
  auto label = [](Handle<DebugButton>& b, const std::string& text) {
    if (DebugButton* button = b.get(); button && button->title) button->title->text = text;
  };
  label(bloodButton, in.showBlood ? "Turn Off blood" : "Turn On Blood");
  UI_Ingame* hud = Hud();
  label(toggleInGameUi, !hud || hud->ShowingInGameUI() ? "Turn Off In Game UI" : "Turn On In Game UI");
  label(delayVictoryScreen, m && m->delayVictoryScreen ? "End screen delay Enabled" : "End screen delay Disabled");
  // Without a game manager the new aim counts as in use, whereas the end screen delay counts as
  // disabled.
  label(newAimControlls, !m || m->useNewAimControlls ? "Use old aim controlls" : "Use new aim controlls");
  label(bulletKillPlayer, in.shouldBulletKillPlayer ? "Bullet kill player Enabled" : "Bullet kill player Disabled");
  label(toggleAds, services.adsActive && services.adsActive() ? "Ads Enabled" : "Ads Disabled");
  // Goes through SetText, which adds the caption and shortens the group's name; without a service
  // the group is "Control".
  if (DebugButton* ab = toggleABGroup.get()) ab->SetText(services.activeTestGroup ? services.activeTestGroup() : "Control");
  label(unlockLevels, UI_LevelElement::unlockAllLevels ? "Levels unlocked" : "Levels locked");
}

void UI_DebugMenu::ToggleBlood() {
  GameSettings::InGame().showBlood = !GameSettings::InGame().showBlood;
  RefreshTitles();
}

void UI_DebugMenu::ToggleInGameUI() {
  // The HUD flips its own state, and RefreshTitles then asks it for the result, so the label
  // cannot run ahead of it.
  if (UI_Ingame* hud = Hud()) hud->ToggleInGameUI();
  RefreshTitles();
}

void UI_DebugMenu::ToggleVictoryScreenDelay() {
  // Without a manager nothing is changed, and the label keeps the text for that case.
  if (GameManager* m = Manager()) m->delayVictoryScreen = !m->delayVictoryScreen;
  RefreshTitles();
}

void UI_DebugMenu::ToggleAimControlls() {
  if (GameManager* m = Manager()) m->useNewAimControlls = !m->useNewAimControlls;
  RefreshTitles();
}

void UI_DebugMenu::ToggleBulletKillPlayer() {
  GameSettings::InGame().shouldBulletKillPlayer = !GameSettings::InGame().shouldBulletKillPlayer;
  RefreshTitles();
}

void UI_DebugMenu::ToggleAds() {
  // The label afterwards comes from adsActive, not from the tap, so it shows what the services
  // report.
  if (services.toggleAds) services.toggleAds();
  RefreshTitles();
}

void UI_DebugMenu::ToggleUnlockLevels() {
  // One static flag shared by all level elements, not a setting of a single level.
  UI_LevelElement::unlockAllLevels = !UI_LevelElement::unlockAllLevels;
  RefreshTitles();
}

void UI_DebugMenu::ToggleAB() {
  // 1, 2, 3.
  if (services.switchABTest) services.switchABTest();
  // Comes after the group has changed and before the reset below, so the level is rebuilt with the
  // unlock levels set here.
  if (LevelAssets* assets = LevelAssets::Instance()) assets->SetWeaponUnlockLevel();
  RefreshTitles();
  // 4.
  if (GameController* c = GameManager::CurrentGameController()) c->ResetLevel();
  // 5.
  if (LevelAssets::HasSoundAndMusic()) {
    // Both settings are overwritten, whatever the player had chosen before. They are switched on
    // before the music is started.
    PlayerData::SetMusicEnabled(true);
    PlayerData::SetSoundEnabled(true);
    PlayLevelMusic();
  } else {
    PlayerData::SetMusicEnabled(false);
    PlayerData::SetSoundEnabled(false);
    SoundManager::StopMusic();
  }
}

// Called by ClickedToggleActive after each change and once more by Awake. The theme rows are kept
// apart from the elements, so they are switched here. Labels are rewritten only on opening, which
// picks up changes made elsewhere while the menu was closed.
void UI_DebugMenu::OnDebugtoggle() {
  for (auto& h : themesObj)
    if (SceneObject* o = h.get()) o->SetActive(isActive);
  if (isActive) RefreshTitles();
}

UI_DebugMenu* UI_DebugMenu::Build(Transform* parent) {
  using namespace ui;
  SceneObject* root = Fill("DebugMenu", parent);
  // Kept off during assembly, because Awake must not run before the menu component has its
  // templates.
  root->SetActive(false);
  Transform* top = &root->transform();
  // The buttons' column, down from the toggle at the top centre.
  SceneObject* column = Node("Column", top, {0.5f, 1}, {-170, -200}, {640, 1300});
  RectOf(*column).pivot = {0.5f, 1};
  SceneObject* button = Node("ButtonTemplate", &column->transform(), {0.5f, 1}, {0, 0}, {640, 92});
  // The pivot on the top edge makes a row's y the position of its top, which is what the stacking
  // in CreateAllInputs counts on.
  RectOf(*button).pivot = {0.5f, 1};
  AddImage(button, Color(0.05f, 0.06f, 0.1f, 0.85f), 20, true);
  button->AddComponent<Button>();
  button->AddComponent<ButtonClickSound>();
  SceneObject* label = Fill("Title", &button->transform());
  auto* debugButtonTpl = button->AddComponent<DebugButton>();
  debugButtonTpl->title = AddText(label, "", 34, Color::White());
  debugButtonTpl->button = button->GetComponent<Button>();
  SceneObject* inputRow = Node("InputTemplate", &column->transform(), {0.5f, 1}, {0, 0}, {640, 92});
  RectOf(*inputRow).pivot = {0.5f, 1};
  AddImage(inputRow, Color(0.05f, 0.06f, 0.1f, 0.85f), 20, true);
  SceneObject* inputTitle = Node("Title", &inputRow->transform(), {0, 0.5f}, {20, 0}, {330, 80});
  RectOf(*inputTitle).pivot = {0, 0.5f};
  auto* debugInputTpl = inputRow->AddComponent<DebugInput>();
  debugInputTpl->titleText = AddText(inputTitle, "", 34, Color::White(), true, TextAnchor::MiddleLeft);
  SceneObject* field = Node("Field", &inputRow->transform(), {1, 0.5f}, {-150, 0}, {260, 72});
  AddImage(field, Color(1, 1, 1, 0.9f), 14, true);
  auto* inputField = field->AddComponent<InputField>();
  SceneObject* fieldText = Fill("Text", &field->transform());
  inputField->textComponent = AddText(fieldText, "", 34, palette::kInk, false);
  debugInputTpl->inputField = inputField;
  // The toggle: its own copy of the button, at the top centre of the screen.
  SceneObject* toggleSlot = Node("ToggleSlot", top, {0.5f, 1}, {0, -70}, {420, 110});
  (void)toggleSlot;
  // The themes on the right.
  SceneObject* themes = Node("Themes", top, {1, 1}, {-190, -200}, {340, 900});
  RectOf(*themes).pivot = {0.5f, 1};
  SceneObject* theme = Node("ThemeTemplate", &themes->transform(), {0.5f, 1}, {0, 0}, {340, 92});
  RectOf(*theme).pivot = {0.5f, 1};
  AddImage(theme, Color(0.05f, 0.06f, 0.1f, 0.85f), 20, true);
  auto* toggle = theme->AddComponent<Toggle>();
  toggle->transition = Transition::None;
  theme->AddComponent<ButtonClickSound>()->soundName = std::string(SoundNames::ButtonToggle);
  SceneObject* check = Node("Check", &theme->transform(), {0, 0.5f}, {46, 0}, {44, 44});
  Image* checkImage = AddImage(check, palette::kGold);
  checkImage->shape = ImageShape::Circle;
  // Makes the gold dot the toggle's own graphic, the mark of the selected theme.
  toggle->graphic = checkImage;
  SceneObject* themeName = Node("Name", &theme->transform(), {0, 0.5f}, {86, 0}, {240, 80});
  RectOf(*themeName).pivot = {0, 0.5f};
  auto* themeTpl = theme->AddComponent<DebugThemeElement>();
  themeTpl->themeToggles = toggle;
  themeTpl->themeNames = AddText(themeName, "", 32, Color::White(), true, TextAnchor::MiddleLeft);

  auto* menu = root->AddComponent<UI_DebugMenu>();
  // These must be set before the root is switched on below: without the button template
  // CreateButton returns null and the menu gets no buttons.
  menu->debugButtonTemplate = debugButtonTpl;
  menu->debugInputTemplate = debugInputTpl;
  menu->themeTemplate = themeTpl;
  menu->debugThemesParent = themes;
  root->SetActive(true);  // the creation step runs now (and hides the menu in a release build)
  // The toggle made from the template sits at the top centre, not in the column.
  if (DebugButton* t = menu->debugButton.get()) {
    // Taken out of the column and laid out anew, since the template's anchors, pivot and size came
    // with the copy. When Awake built nothing the handle is empty and this is skipped.
    t->transform().SetParent(&root->transform(), false);
    RectTransform& rt = RectOf(t->sceneObject());
    rt.anchorMin = rt.anchorMax = {0.5f, 1};
    // Centred, unlike the template: at y -70 with a height of 110 the toggle spans -15 to -125 and
    // stays clear of the column, which begins at -200.
    rt.pivot = {0.5f, 0.5f};
    rt.anchoredPosition = {0, -70};
    rt.sizeDelta = {420, 110};
  }
  return menu;
}

}  // namespace trickshot
