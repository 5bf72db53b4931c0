/*
 * Drives the popup shown after a win: stars, title, weapon bar and the ways onward. OnEnable works
 * out the star count, paints it and calls WeaponUnlock, which either sets the bar directly or has
 * Animate prepare a lerper that starts after a real-time delay and is then stepped by Update. By
 * this time the stored progress already points at the next level, so the level just won is the
 * selected index minus one. In boss mode five levels are judged together by their average. Leaving
 * goes through Close, with the next action in its callback.
 */
#include "src/ui/ui_victory.h"

#include "engine/core/scene_object.h"
#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "src/game/game_manager.h"
#include "src/game/game_settings.h"
#include "src/game/level_assets.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/localization.h"
#include "src/ui/ui_all_stars_button.h"
#include "src/ui/ui_builder.h"
#include "src/ui/ui_fade_out.h"
#include "src/ui/ui_icons.h"
#include "src/ui/ui_level_select.h"
#include "src/ui/ui_services.h"
#include "src/ui/ui_settings.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace trickshot {

using namespace engine;

namespace {
// May be null, so every use in this file checks it.
GameController* Controller() { return GameManager::CurrentGameController(); }
// Rounds to the nearest whole star: a sum of 13 gives 2.6 and so 3, while 12 gives 2.4 and so 2.
int AverageOfFive(int sum) { return math::RoundToInt(float(sum) / 5.0f); }
}  // namespace

void UI_Victory::OnEnable() {
  // 1, 2.
  UI_Popup::OnEnable();
  CanvasController::ClosePanel(Panels::LevelSelect);
  // 3, 4, 5.
  const int selected = PlayerData::SelectedLevelIdx();
  int s = 0;
  if (LevelAssets::IsBossLevels()) {
    // Logs the five levels of the finished group: with 11 selected, levels 10 down to 6.
    for (int i = selected - 1; i >= selected - 5; --i)
      Log::Warning("Level: {} with stars: {}", i, PlayerData::GetStarsInLevel(i));
    s = AverageOfFive(PlayerData::currentTotalStars());
  } else {
    s = GetStarsAmount();
  }
  ShowStars(s);
  ToggleStarsRewardAdsButton(s);
  // 6. The completed level's number (the progress already points at the next one).
  const int n = LevelAssets::IsBossLevels() ? PlayerData::LoopedLevelIdx() / 5 : PlayerData::LoopedLevelIdx();
  // In boss mode a group of five counts as one, so a looped index of 10 is announced as 2;
  // otherwise it is announced as 10.
  if (Text* t = title.get()) t->text = Localization::GetStringFormatted(TextIds::LevelComplete, {std::to_string(n)});
  // 7, 8, 9.
  CanvasController::CloseOverlay(Overlays::Replay);
  SoundManager::PlaySound(SoundNames::Success, Vec3(0), 1, 0, ClipCycleMode::Random);
  WeaponUnlock();
}

void UI_Victory::Update() {
  // There is no lerper when the bar is hidden or when it was set directly for a replayed level.
  if (!weaponUnlockProgressBar) return;
  weaponUnlockProgressBar->Update();
  if (weaponUnlockProgressBar->shouldUpdate) SetBar(weaponUnlockProgressBar->GetValue());
}

// Picks the source of the count: the group average in boss mode, the stored stars when the level
// is marked as skipped, otherwise the controller's own result. Without a controller it is 0.
// OnRewardedAdsAllStars relies on the skipped case to make later calls read the stored value.
int UI_Victory::GetStarsAmount() {
  if (LevelAssets::IsBossLevels()) return AverageOfFive(PlayerData::currentTotalStars());
  GameController* controller = Controller();
  if (controller && controller->isLevelSkipped) return PlayerData::GetStarsInLevel(PlayerData::SelectedLevelIdx() - 1);
  return controller ? controller->GetAmountOfStars() : 0;
}

void UI_Victory::ShowStars(int starsAmount) {
  // Slots fill from the left: an amount of 2 paints slots 0 and 1 white and slot 2 as unearned.
  for (size_t j = 0; j < stars.size(); ++j)
    if (Image* star = stars[j].get()) star->color = int(j) < starsAmount ? Color::White() : ui::palette::kStarUnearned;
}

void UI_Victory::ShowStars(int starsAmount, int missingStars) {
  // Stars from the old count on pop in; the ones held before stay as they were.
  const int from = starsAmount - missingStars;
  // Going from 1 star to 3 gives missingStars 2 and from 1, so only slots 1 and 2 pop. The max
  // keeps the index valid if more stars are missing than are held.
  for (int j = std::max(0, from); j < int(stars.size()); ++j)
    if (Image* star = stars[size_t(j)].get()) {
      if (Animator* a = star->sceneObject().GetComponent<Animator>()) a->SetTrigger("ShowStar");
      star->color = j < starsAmount ? Color::White() : ui::palette::kStarUnearned;
    }
}

// The handle points at the inner button, while the component that decides its visibility sits on
// the holder above it, hence the search through the parents. With three slots, amounts 0 to 2 ask
// for the button and 3 does not.
void UI_Victory::ToggleStarsRewardAdsButton(int currentAmountOfStars) {
  // Shown only when stars are missing, ads run and a rewarded video is ready.
  if (Button* b = starsRVButton.get())
    if (UI_AllStarsButton* rv = b->sceneObject().GetComponentInParent<UI_AllStarsButton>(true))
      rv->SetShowButton(currentAmountOfStars < int(stars.size()));
}

// An exponential ease-out from S towards E. At x = 0 it gives S, at x = K / 10 it is halfway, and
// at x = K it has covered 1 - 2^-10, about 99.9% of the distance. K is at least 1, so the division
// is valid for a zero setting.
float UI_Victory::AllUnlockedBarValue(float x) const {
  const float S = weaponStartValue, E = GameSettings::InGame().weaponUnlockPercentStop;
  const float K = float(std::max(1, GameSettings::InGame().levelWhereUnlockWeaponBarStops));
  return S + (E - S) * (1.0f - std::pow(2.0f, -10.0f * x / K));
}

void UI_Victory::SetBar(float value) {
  // Set without notifying, so moving the bar never reaches listeners of the slider.
  if (Slider* s = weaponUnlock.get()) s->SetValueWithoutNotify(value);
}

float UI_Victory::BarValue() const { return weaponUnlock ? weaponUnlock->value() : 0; }

// Places the bar between the previous unlock level P and the next one N. Example: a first win of
// level 7 with P = 5 and N = 10 gives c = 3 and a span of 5, so the bar runs from 0.256 + 0.744 *
// 2/5 = 0.554 to 0.256 + 0.744 * 3/5 = 0.702.
void UI_Victory::WeaponUnlock() {
  // Drops the lerper of an earlier opening together with its completion callback, so neither can
  // act on this one.
  weaponUnlockProgressBar.reset();
  // Falls back to the slider's own object when no group was set, so the bar can still be hidden.
  SceneObject* group = weaponBarGroup ? weaponBarGroup.get() : (weaponUnlock ? &weaponUnlock->sceneObject() : nullptr);
  if (!LevelAssets::UseNewWeapons()) {
    if (group) group->SetActive(false);
    return;
  }
  if (group) group->SetActive(true);
  LevelAssets* assets = LevelAssets::Instance();
  if (!assets) return;
  const int looped = PlayerData::LoopedLevelIdx();
  // The bar follows the furthest progress. With a highest level of 12 and a looped index of 8, L
  // is 12 and this counts as a replay; with a highest level of 7, L is 7 and the win is new.
  const int L = std::max(PlayerData::HighestLevelPlayed(), looped - 1);
  const bool replaying = PlayerData::HighestLevelPlayed() > looped - 1;
  const int P = assets->GetPreviousWeaponUnlockLevel(L);
  const int N = assets->GetWeaponUnlockLevel(L);
  const int c = L - P + 1;
  const float S = weaponStartValue;
  // An index past the end shows the last icon, and an empty list leaves the image as it is.
  auto icon = [&](size_t i) {
    if (Image* image = weaponImage.get())
      if (!weaponIcons.empty()) image->sprite = weaponIcons[std::min(i, weaponIcons.size() - 1)];
  };

  // A funnel without a weapon left to earn is shown like one whose weapons are all owned.
  const bool nothingLeft = N == INT_MAX;
  if (PlayerData::IsAllWeaponsUnlocked() || nothingLeft) {
    // A replay earns no progress, so the bar stands still at its value; a new win moves it one
    // level, from c - 1 to c.
    if (replaying) {
      previousWeaponUnlockProgress = AllUnlockedBarValue(float(c));
      SetBar(previousWeaponUnlockProgress);
    } else {
      Animate(AllUnlockedBarValue(float(L - P)), AllUnlockedBarValue(float(c)), nullptr);
    }
    // The last icon stands for everything owned. The empty case is separate because size() - 1
    // would wrap around.
    icon(weaponIcons.empty() ? 0 : weaponIcons.size() - 1);
    return;
  }
  const BulletType B = assets->GetNextUnlockBulletAtLevel(L);
  // The subtraction is done in 64 bits so it cannot overflow, and the minimum of 1 avoids dividing
  // by zero.
  const float span = float(std::max<int64_t>(1, int64_t(N) - int64_t(P)));
  // Maps progress 0 to 1 onto S to 1, so an empty bar still shows its starting part.
  auto lerp = [&](float t) { return S + (1.0f - S) * std::clamp(t, 0.0f, 1.0f); };
  // True when the next level is the unlock level. On a new win c then equals the span and the bar
  // ends full: L = 9, P = 5 and N = 10 give 5/5.
  const bool unlocksHere = N == looped;
  if (replaying) {
    SetBar(lerp(float(c) / span));
  } else {
    const float next = lerp(float(c) / span);
    // If the level before was still counting towards another weapon, the bar starts afresh at S
    // instead of from that weapon's progress.
    const float previous = assets->GetNextUnlockBulletAtLevel(L - 1) == B ? lerp(float(L - P) / span) : S;
    // Capturing this is sound because the lerper that keeps the callback belongs to this popup.
    Animate(previous, next, [this, unlocksHere] {
      if (!unlocksHere) return;
      if (Animator* a = weaponUnlockAnimator.get()) a->Play("WeaponUnlocked", -1, 0);
      SoundManager::PlaySound(SoundNames::Success, Vec3(0), 1, 0, ClipCycleMode::Random);
    });
  }
  icon(size_t(B));
  // Recorded now and not in the animation's callback, so leaving the popup before the bar is full
  // does not lose the weapon.
  if (unlocksHere) PlayerData::UnlockedWeapon(BulletTypeName(B));
}

void UI_Victory::Animate(float previous, float next, std::function<void()> onDone) {
  previousWeaponUnlockProgress = previous;
  nextWeaponUnlockProgress = next;
  const InGameSettings& settings = GameSettings::InGame();
  // The delay runs on real time like the bar: the popup opens while the clock is still slowed
  // down by the replay, which would stretch a half-second pause to ten.
  if (barDelay_) StopRoutine(barDelay_);
  // The routine waits before it restarts the lerper created just below; the handle is kept so that
  // a later call can stop it.
  barDelay_ = StartRoutine(DelayedBarStart(settings.weaponUnlockDelay));
  // The floor of 0.01 keeps the speed positive even when the setting is zero.
  weaponUnlockProgressBar = std::make_unique<FloatLerper>(previous, next, settings.weaponUnlockAnimationCurve,
                                                          std::max(settings.weaponUnlockSpeed, 0.01f),
                                                          std::move(onDone));
  weaponUnlockProgressBar->SetUpdateMode(OurTimer::UpdateType::Unscaled);
  // Shows the starting value during the delay; otherwise the slider would keep its old position
  // until the first step.
  SetBar(previous);
}

engine::Routine UI_Victory::DelayedBarStart(float seconds) {
  co_await WaitRealSeconds{seconds};
  StartAnimateBar();
}

void UI_Victory::StartAnimateBar() {
  // The lerper may have been dropped while the delay was running, so it is checked again here.
  if (weaponUnlockProgressBar) weaponUnlockProgressBar->Restart();
}

// Reads the stored stars, not the controller's count. In boss mode it averages the level won and
// the four before it: 3, 3, 2, 3 and 3 sum to 14, giving 2.8 and so 3.
int UI_Victory::GetAmountOfStarsAfterRV() {
  const int won = PlayerData::SelectedLevelIdx() - 1;
  if (!LevelAssets::IsBossLevels()) return PlayerData::GetStarsInLevel(won);
  int sum = 0;
  for (int i = won; i >= won - 4; --i) sum += PlayerData::GetStarsInLevel(i);
  return AverageOfFive(sum);
}

// The order matters: the old count is taken before the controller applies the reward, and the
// stored count after it. Their difference tells ShowStars which stars to pop. The skipped mark
// comes last, because it changes where GetStarsAmount reads from.
void UI_Victory::OnRewardedAdsAllStars() {
  const int before = GetStarsAmount();
  if (GameController* c = Controller()) c->SetRVSuccessStars();
  const int now = GetAmountOfStarsAfterRV();
  ShowStars(now, now - before);
  ToggleStarsRewardAdsButton(now);
  if (GameController* c = Controller()) c->isLevelSkipped = true;
}

void UI_Victory::OnClickedNextLevel() {
  // The game moves on in the callback, so it waits until the advert step is over.
  ui_services::ShowInterOnLocation(ui_services::InterLocations::PostLevel, [this](bool shown) { NextLevel(shown); }, 0);
}

void UI_Victory::NextLevel(bool /*interShown*/) {
  // The replay may have left the clock slowed, so normal speed returns before anything else. The
  // argument is unused: the route is the same whether or not an advert was shown.
  Time::SetTimeScale(1);
  if (LevelAssets::IsBossLevels()) {
    GameController* controller = Controller();
    // False only when a controller exists and its prevLevelBoss is set; with no controller it is
    // true.
    const bool inter = !(controller && controller->prevLevelBoss);
    // In boss mode the steps are nested: the fade calls Close, and Close calls the game manager.
    UI_FadeOut::FadeOut([this](bool) {
      Close([] {
        if (GameManager* m = GameManager::Existing()) m->NextLevel();
      });
    }, nullptr, false, inter);
    return;
  }
  Close([] {
    if (GameManager* m = GameManager::Existing()) m->NextLevel();
  });
}

void UI_Victory::OnClickedReplayLevel() {
  ui_services::ShowInterOnLocation(ui_services::InterLocations::PostLevel, [this](bool shown) { ReplayLevel(shown); }, 0);
}

void UI_Victory::ReplayLevel(bool /*interShown*/) {
  Time::SetTimeScale(1);
  // Shared by both routes below. The fade's callback takes a copy, so it does not depend on this
  // local variable.
  auto step = [this] {
    Close([] {
      GameManager* m = GameManager::Existing();
      if (!m) return;
      if (m->editorLevel) m->LoadAndStartCurrentLevelEditor();  // a test level plays again
      else m->ReplayLevelVictory();
    });
  };
  if (LevelAssets::IsBossLevels()) UI_FadeOut::FadeOut([step](bool) { step(); }, nullptr, false, true);
  else step();
}

void UI_Victory::ClickedSettings() {
  CanvasController::Open(Popups::Settings);
  // Set after opening, when the popup can be looked up; it makes CloseSettings bring Victory back.
  if (UI_Settings* s = CanvasController::GetPopup<UI_Settings>()) s->openedFrom = AllWindows::Victory;
  if (GameManager* m = GameManager::Existing()) m->StopConfetti();
}

void UI_Victory::ClickedLevelSelect() {
  // Level select opens only after this popup has closed, and is then told where to return.
  Close([] {
    CanvasController::Open(Panels::LevelSelect);
    if (UI_LevelSelect* select = CanvasController::GetPanel<UI_LevelSelect>()) select->openedFrom = AllWindows::Victory;
    if (GameManager* m = GameManager::Existing()) m->StopConfetti();
  });
}

void UI_Victory::OnBackButton() {
  Close([] {
    if (GameManager* m = GameManager::Existing()) m->BackToMain();
  });
}

// Build binds its buttons to these strings, so a renamed method must keep its name here or be
// changed in both places.
void UI_Victory::DeclareMethods(MethodTable& m) {
  UI_Popup::DeclareMethods(m);
  m.Add("OnClickedNextLevel", [this] { OnClickedNextLevel(); });
  m.Add("OnClickedReplayLevel", [this] { OnClickedReplayLevel(); });
  m.Add("ClickedSettings", [this] { ClickedSettings(); });
  m.Add("ClickedLevelSelect", [this] { ClickedLevelSelect(); });
  m.Add("StartAnimateBar", [this] { StartAnimateBar(); });
}

SceneObject* UI_Victory::Build(Transform* parent) {
  using namespace ui;
  PopupParts p = MakePopup(parent, "Victory", {940, 1360}, palette::kCard, palette::kBand, "");
  // Added before the controls, because their actions and the handles below need this pointer.
  auto* victory = p.root->AddComponent<UI_Victory>();
  victory->title = p.title;
  Transform* card = &p.window->transform();

  Button* settings = AddIconButton(&p.band->transform(), "SettingsButton", {1, 0.5f}, {-95, 0}, 130,
                                   Color(1, 1, 1, 0.18f), IconSprite(Icon::Settings), Color::White());
  settings->actions.push_back({victory, "ClickedSettings"});
  Button* levels = AddIconButton(&p.band->transform(), "LevelSelectButton", {0, 0.5f}, {95, 0}, 130,
                                 Color(1, 1, 1, 0.18f), IconSprite(Icon::Levels), Color::White());
  levels->actions.push_back({victory, "ClickedLevelSelect"});

  // The stars, the middle one larger and higher, each over the outline of an empty star: earned
  // ones gold (white tint), the others a faint black over the outline.
  const float sizes[] = {190, 236, 190};
  const Vec2 places[] = {{-260, 335}, {0, 350}, {260, 335}};
  for (int i = 0; i < 3; ++i) {
    Image* star = AddStarSlot(card, "Star" + std::to_string(i + 1), {0.5f, 0.5f}, places[i], sizes[i]);
    victory->stars.emplace_back(star);
    // The trigger name must match the one ShowStars sets when a star is gained.
    AddPopAnimator(&star->sceneObject(), "ShowStar", "ShowStar");
  }

  // The all-stars reward (shown only when a rewarded video can be played), clear of the stars
  // above and the weapon bar's caption below.
  SceneObject* holder = Node("AllStarsButton", card, {0.5f, 0.5f}, {0, 150}, {620, kMinTouch});
  Button* rv = AddButton(&holder->transform(), "Button", {0.5f, 0.5f}, {0, 0}, {620, kMinTouch}, palette::kGold,
                         Localization::GetString("AllStarsReward"), kBodySize);
  // Starts hidden; the component on the holder decides when to show it, and the holder itself
  // stays active.
  rv->sceneObject().SetActive(false);
  auto* allStars = holder->AddComponent<UI_AllStarsButton>();
  rv->actions.push_back({allStars, "OnButtonClick"});
  victory->starsRVButton = rv;

  // The weapon bar: caption, track with its gold fill, and the weapon's icon at the end.
  SceneObject* group = Node("WeaponUnlockGroup", card, {0.5f, 0.5f}, {0, -60}, {820, 190});
  victory->weaponBarGroup = group;
  SceneObject* caption = Node("Caption", &group->transform(), {0, 1}, {0, -28}, {560, 60});
  RectOf(*caption).pivot = {0, 0.5f};
  AddText(caption, Localization::GetString("NextWeapon"), kBodySize - 8, palette::kInkSoft, true, TextAnchor::MiddleLeft);
  SceneObject* sliderObject = Node("WeaponUnlock", &group->transform(), {0, 0}, {310, 55}, {620, 60});
  auto* slider = sliderObject->AddComponent<Slider>();
  // The slider is only a display, so it takes no input and has no state colours.
  slider->interactable = false;
  slider->transition = Transition::None;
  SceneObject* track = Fill("Track", &sliderObject->transform());
  AddImage(track, palette::kTrack, 30);
  SceneObject* fillArea = Fill("FillArea", &sliderObject->transform());
  SceneObject* fill = Fill("Fill", &fillArea->transform());
  AddImage(fill, palette::kGo, 30);
  slider->fillRect = &RectOf(*fill);
  victory->weaponUnlock = slider;
  SceneObject* iconDisc = Node("WeaponDisc", &group->transform(), {1, 0}, {-80, 85}, {170, 170});
  AddImage(iconDisc, palette::kBand)->shape = ImageShape::Circle;
  SceneObject* weapon = Node("WeaponImage", &iconDisc->transform(), {0.5f, 0.5f}, {0, 0}, {112, 112});
  victory->weaponImage = AddIcon(weapon, WeaponIcon(0), Color::White());
  // WeaponUnlock plays this animator by the same name when the bar fills up.
  victory->weaponUnlockAnimator = AddPopAnimator(iconDisc, "WeaponUnlocked", "WeaponUnlocked");
  // Six icons, indexed by BulletType value; the last also serves when no weapon is left to earn.
  for (int i = 0; i <= 5; ++i) victory->weaponIcons.push_back(WeaponIcon(i));

  // The routes: next (the main one), then replay and menu side by side.
  Button* next = AddButton(card, "NextButton", {0.5f, 0.5f}, {0, -285}, {720, 170}, palette::kGo,
                           Localization::GetString("NextLevel"), kButtonTextSize + 8);
  next->actions.push_back({victory, "OnClickedNextLevel"});
  Button* replay = AddButton(card, "ReplayButton", {0.5f, 0.5f}, {-185, -485}, {350, 150}, palette::kAgain,
                             Localization::GetString("ReplayLevel"));
  replay->actions.push_back({victory, "OnClickedReplayLevel"});
  Button* menu = AddButton(card, "MenuButton", {0.5f, 0.5f}, {185, -485}, {350, 150}, palette::kQuiet,
                           Localization::GetString("BackToMenu"));
  // The menu button takes the same route as the back key.
  menu->actions.push_back({victory, "OnBackButton"});
  return p.root;
}

}  // namespace trickshot
