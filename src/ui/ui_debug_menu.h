// The debug menu of development builds: a column of buttons that switch tuning flags while the
// game runs (blood, the HUD, the end-screen delay, the aim controls, self-hits, adverts, the A/B
// group, locks on level select, level skip), a number field, and the colour themes to try on the
// running level. DebugMenuBase builds buttons and typed fields from templates and owns the one
// toggle button that opens and closes the menu; UI_DebugMenu is the game's menu.
//
// It opens with F1 on the desktop, or by holding a finger for a second on the top centre of the
// screen (where the invisible toggle button lies; no control of a screen is there). It starts
// closed. Outside development builds (TRICKSHOT_DEVELOPMENT off) it hides itself when created and
// nothing opens it; HideDebugOnProd hides any other development-only object the same way.
#pragma once

#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "src/game/color_styles.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace trickshot {

namespace debug_build {
#ifdef TRICKSHOT_DEVELOPMENT
// Development build: the debug tools exist. Tests switch it off to see what a release build does.
inline bool enabled = true;
#else
inline constexpr bool enabled = false;  // a release build: nothing can switch them on
#endif
}  // namespace debug_build

// The services the menu switches, behind one seam (the adverts of the services wrapper, the A/B
// group of the progress store by default).
struct DebugServices {
  std::function<bool()> adsActive;
  std::function<void()> toggleAds;
  std::function<std::string()> activeTestGroup;  // "Control", "GroupA" ... "GroupAll"
  std::function<void()> switchABTest;            // to the next group, wrapping after GroupAll
  static DebugServices Default();
  // The A/B groups in their order.
  static const std::vector<std::string>& Groups();
};

class DebugButton : public engine::Behaviour {
  TRICKSHOT_TYPE(DebugButton)
 public:
  engine::Handle<engine::Text> title;
  engine::Handle<engine::Button> button;
  void Setup(const std::string& titleText, std::function<void()> onClick);
  // "Toggle A/B Group: " + the group with every "Group" removed.
  void SetText(const std::string& group);
  std::string Title() const { return title ? title->text : std::string(); }
  void OnDestroy() override;
  void Reflect(engine::FieldVisitor& v) override;

 private:
  engine::SubscriptionId listener_ = 0;
};

class DebugInput : public engine::Behaviour {
  TRICKSHOT_TYPE(DebugInput)
 public:
  engine::Handle<engine::InputField> inputField;
  engine::Handle<engine::Text> titleText;
  void Setup(const std::string& title, const std::string& value, std::function<void(const std::string&)> onChanged);
  void OnValueChanged(const std::string& str);
  void OnDestroy() override;
  void Reflect(engine::FieldVisitor& v) override;

 private:
  engine::SubscriptionId listener_ = 0;
};

class DebugThemeElement : public engine::Behaviour {
  TRICKSHOT_TYPE(DebugThemeElement)
 public:
  engine::Handle<engine::Toggle> themeToggles;
  engine::Handle<engine::Text> themeNames;
  std::string colorStyles;  // the name of the colour style it holds
  void OnSelected(bool aIsOn);
  void Reflect(engine::FieldVisitor& v) override;
};

// Skips the running level as won (development builds only; hidden otherwise).
class DebugSkipLevelButton : public engine::Behaviour {
  TRICKSHOT_TYPE(DebugSkipLevelButton)
 public:
  void Start() override;
  void OnButtonClick();
  void Reflect(engine::FieldVisitor&) override {}
};

class HideDebugOnProd : public engine::Behaviour {
  TRICKSHOT_TYPE(HideDebugOnProd)
 public:
  void Awake() override;
  void Reflect(engine::FieldVisitor&) override {}
};

class DebugMenuBase : public engine::Behaviour {
 public:
  engine::Handle<DebugInput> debugInputTemplate;
  engine::Handle<DebugButton> debugButtonTemplate;
  engine::Handle<DebugButton> debugButton;  // "Toggle debug menu"
  std::vector<engine::Handle<engine::SceneObject>> elements;
  bool isActive = true;

  // The creation steps; the menu starts closed.
  virtual void CreateMenu();
  virtual void CreateAllInputs() {}
  virtual void ClickedToggleActive();
  virtual void OnDebugtoggle() {}

  DebugButton* CreateButton(const std::string& title, std::function<void()> onClick);
  DebugInput* CreateInput(const std::string& title, std::function<void(const std::string&)> onChanged,
                          std::function<std::string()> getValue);
  DebugInput* CreateInput(const std::string& title, std::function<void(float)> onChanged,
                          std::function<float()> getValue);
  DebugInput* CreateInput(const std::string& title, std::function<void(int)> onChanged, std::function<int()> getValue);
  // A number field's edit: the number goes to onChanged when `parsed`, else the field shows the
  // current value again.
  template <class N>
  DebugInput* CreateNumberInput(const std::string& title, std::function<void(N)> onChanged, std::function<N()> getValue);
  template <class N>
  static void CheckValueChanged(bool parsed, N value, DebugInput* dbgInput, const std::function<void(N)>& onChanged,
                                const std::function<N()>& getValue);
};

class UI_DebugMenu : public DebugMenuBase {
  TRICKSHOT_TYPE(UI_DebugMenu)
 public:
  engine::Handle<DebugThemeElement> themeTemplate;
  engine::Handle<engine::SceneObject> debugThemesParent;
  int themeSelectedIndex = 0;
  engine::Handle<DebugButton> bloodButton, toggleInGameUi, delayVictoryScreen, newAimControlls, toggleABGroup,
      bulletKillPlayer, toggleAds, unlockLevels, skipLevel;
  std::vector<engine::Handle<engine::SceneObject>> themesObj;
  static inline DebugServices services = DebugServices::Default();
  static constexpr float kHoldSeconds = 1.0f;  // the hold on the closed toggle that opens the menu

  void Awake() override;
  void Update() override;
  void CreateAllInputs() override;
  void CreateABDebugButton();
  void OnDebugtoggle() override;

  void ToggleBlood();
  void ToggleInGameUI();
  void ToggleVictoryScreenDelay();
  void ToggleAimControlls();
  void ToggleBulletKillPlayer();
  void ToggleAds();
  void ToggleAB();
  void ToggleUnlockLevels();
  // Every button's title from the current state.
  void RefreshTitles();

  void Reflect(engine::FieldVisitor&) override {}
  // The menu under `parent` (the canvas, over every screen).
  static UI_DebugMenu* Build(engine::Transform* parent);

 private:
  void ClickedToggleButton();
  void BuildThemes();
  float pressStart_ = -1;
};

}  // namespace trickshot
