// The tutorial hint (when it shows, its words, layout and clips, and that it stays away once
// seen), the generic alert, the page links, the click sounds and the debug menu of development
// builds (each switch, the number field, and that a release build cannot open it).
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_source.h"
#include "engine/platform/device.h"
#include "src/audio/sound_manager.h"
#include "src/game/tutorial.h"
#include "src/services/network_check.h"
#include "src/services/ab_test.h"
#include "src/services/nim_wrapper.h"
#include "src/services/sdk_simulator.h"
#include "src/ui/ui_no_internet_hud.h"
#include "src/ui/button_base.h"
#include "src/ui/ui_debug_menu.h"
#include "src/ui/ui_extra_bullets_button.h"
#include "src/ui/ui_more_apps_button.h"
#include "src/ui/ui_generic_alert.h"
#include "src/ui/ui_ingame.h"
#include "src/ui/ui_level_element.h"
#include "tests/src/ui/screens_fixture.h"

namespace trickshot::ui_tests {
namespace {

// --- the tutorial ---

class TutorialTest : public ScreensTest {
 protected:
  // Each case calls Boot itself, so the weapon table is already in place when the game starts.
  void SetUp() override {
    ScreensTest::SetUp();
    // Pistol levels 0 to 2, the grenade from 3, the rocket launcher at 5, the katana at 6.
    levelWeapon = [](int i) {
      // Levels 6 and 5 are tested before i >= 3, which would otherwise claim them. Levels 3 and 4
      // therefore both give the grenade.
      return std::string(i == 6 ? "Katana" : i == 5 ? "RocketLauncher" : i >= 3 ? "Grenade" : "");
    };
  }
  Tutorial* Hint() { return CanvasController::GetPanel<UI_Ingame>()->tutorial.get(); }
  // Asks for the whole hierarchy, so a hint that is switched on inside a hidden panel does not
  // count as shown.
  bool Shown() { return Hint()->sceneObject().activeInHierarchy(); }
  // The level is loaded from the stored selection, so the index has to be written before the load.
  void StartLevel(int index) {
    PlayerData::SetSelectedLevelIdx(index);
    manager->LoadLevelFromSelection();
    Run(0.2f);
  }
};

TEST_F(TutorialTest, TheHintComesOnTheFirstLevelAndTheFirstLevelOfEachNewWeaponOnly) {
  Boot(0);
  // Level 4 repeats the grenade of level 3 and expects no hint, while 5 and 6 each bring a new
  // weapon and expect their own.
  struct Case {
    int level;
    std::optional<BulletType> step;
  } cases[] = {{0, BulletType::Bullet}, {1, std::nullopt}, {2, std::nullopt}, {3, BulletType::Grenade},
               {4, std::nullopt},      {5, BulletType::RocketLauncher},      {6, BulletType::Katana}};
  for (const Case& c : cases) {
    EXPECT_EQ(Tutorial::StepForLevel(c.level, c.level), c.step) << "level " << c.level;
    // The levels are played in rising order within one boot, as a player would reach them, so the
    // hints add up in the same store.
    StartLevel(c.level);
    EXPECT_EQ(Shown(), c.step.has_value()) << "level " << c.level;
    // Without a hint there is no step to compare, and its being hidden is all that counts.
    if (c.step) {
      EXPECT_EQ(Hint()->tutorialStep, *c.step);
    }
  }
}

TEST_F(TutorialTest, EachStepShowsItsWordsLayoutAndClips) {
  Boot(0);
  Tap("Main/StartButton");
  // The layout number picks the matching entries of text and gfx, and also the loop clip that
  // follows the fly-in.
  struct Case {
    BulletType step;
    const char* words;
    int layout;
  } cases[] = {{BulletType::Shell, "拖动瞄准", 0},
               {BulletType::Grenade, "向上拖动以扩展手榴弹射程", 1},
               {BulletType::RocketLauncher, "火箭弹撞击时爆炸", 0},
               {BulletType::Katana, "在近战中使用武士刀", 0}};
  Tutorial* hint = Hint();
  for (const Case& c : cases) {
    // Called directly, so each step can be checked without loading a level that has its weapon.
    hint->ShowTutorial(c.step);
    // Both layouts are looked at each time. The grenade uses 1 and its neighbours use 0, so a
    // layout left on from the step before would show up here.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(hint->text[size_t(i)]->sceneObject().activeSelf(), i == c.layout) << c.words;
      EXPECT_EQ(hint->gfx[size_t(i)]->activeSelf(), i == c.layout) << c.words;
    }
    EXPECT_EQ(hint->text[size_t(c.layout)]->text, c.words);
    engine::Animator* a = hint->animator.get();
    EXPECT_EQ(a->GetCurrentStateInfo().name, "Tutorial_FlyIn");
    // The loop number is already set while the fly-in plays, because the animator needs it to
    // choose the state that comes next.
    EXPECT_EQ(a->GetInt("Loop"), c.layout);
    Run(0.6f);
    EXPECT_EQ(a->GetCurrentStateInfo().name, "Tutorial_Loop" + std::to_string(c.layout)) << "the loop follows the fly-in";
  }
  hint->DisableTutorial();
  // After 0.1 s the way out is still playing. The object may go inactive only when that clip has
  // ended, which the next 0.4 s allows for.
  Run(0.1f);
  EXPECT_EQ(hint->animator->GetCurrentStateInfo().name, "Tutorial_Disable");
  Run(0.4f);
  EXPECT_FALSE(hint->sceneObject().activeSelf()) << "the way out ends by switching it off";
}

TEST_F(TutorialTest, ATouchDismissesTheHintAndTheProgressStoreRemembersIt) {
  Boot(0);
  Tap("Main/StartButton");
  ASSERT_TRUE(Shown());
  // A touch in the middle of the screen, held for two frames and released.
  Script("press 0.5 0.5\nwait 2f\nrelease\n");
  Run(0.5f);
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(Tutorial::WasSeen(BulletType::Bullet));
  // Restarting loads the same level again, where the hint would return if the touch had not been
  // recorded.
  Tap("Ingame/Window/RestartButton");
  EXPECT_FALSE(Shown()) << "not again on the same level";
  // Stored: a fresh store (the next run) remembers it too.
  engine::KeyValueStore::ResetDefault();
  // Opening the store again from its folder makes the next checks read what was saved rather than
  // what is still in memory.
  engine::KeyValueStore::OpenDefault(root / "data");
  EXPECT_TRUE(Tutorial::WasSeen(BulletType::Bullet));
  EXPECT_FALSE(Tutorial::WasSeen(BulletType::Grenade));
  StartLevel(3);
  EXPECT_TRUE(Shown()) << "the grenade's hint is still to come";
}

TEST_F(TutorialTest, TheKatanaHintHoldsTheTargetsUntilThePlayerActs) {
  Boot(0);
  StartLevel(6);
  ASSERT_TRUE(Shown());
  // The handles may be empty, so each is resolved before use, and characters that are not targets
  // are passed over.
  for (auto& h : controller().characters)
    if (Character* c = h.get(); c && c->characterType == Character::CharacterTypeEnum::Target) {
      EXPECT_TRUE(c->waitForButtonInput);
    }
  // Ends the hint through the panel instead of a touch. This way out has to record the step as
  // seen too.
  CanvasController::GetPanel<UI_Ingame>()->DisableTutorial();
  EXPECT_TRUE(Tutorial::WasSeen(BulletType::Katana));
}

// --- the generic alert, the pages, the click sounds ---

class AlertTest : public ScreensTest {
 protected:
  UI_GenericAlert* Alert() { return CanvasController::GenericAlert(); }
  // A button that was never made counts as not showing, so callers need no check of their own.
  bool Showing(engine::Handle<engine::Button>& b) { return b && b->sceneObject().activeSelf(); }
  void AddAlert(const std::string& name, std::vector<std::string> buttons) {
    // The entry's name is the alert's number as text, so "7" is what AlertTypes{7} finds. The {0}
    // in the title and in the body is filled from the argument lists given to Open.
    Localization::Instance()->alertData.push_back({name, "标题{0}", "内容{0}", std::move(buttons)});
  }
};

TEST_F(AlertTest, TheBoxShowsTheTableTextsAndOnlyTheButtonsItNeeds) {
  Boot(0);
  AddAlert("7", {"好"});
  UI_GenericAlert* alert = Alert();
  ASSERT_NE(alert, nullptr);
  int pressed = 0;
  // The title and the body have separate argument lists, so "A" ends up in the title only and "B"
  // in the body only. The null third argument means there is no cancel action.
  ASSERT_TRUE(alert->Open(AlertTypes{7}, [&] { ++pressed; }, nullptr, true, true, std::vector<std::string>{"A"},
                          std::vector<std::string>{"B"}));
  Run(0.5f);
  EXPECT_EQ(alert->title->text, "标题A");
  EXPECT_EQ(alert->body->text, "内容B");
  EXPECT_TRUE(Showing(alert->btn1));
  EXPECT_FALSE(Showing(alert->btn2));
  EXPECT_FALSE(Showing(alert->btn3));
  EXPECT_FALSE(Showing(alert->closeBtn)) << "no cancel action, no close button";
  // The open animation has to be over before the tap that follows, and a zero count shows that it
  // is.
  EXPECT_EQ(CanvasController::AnimationCount(), 0);
  // The background still cancels, and closes the box (a tap beside the card).
  Script("press 0.5 0.04\nwait 2f\nrelease\n");
  Run(0.5f);
  EXPECT_FALSE(alert->isOpen());
  // Cancelling by the background must not run the button's action.
  EXPECT_EQ(pressed, 0);
  // Opened again, its button runs the action after closing.
  alert->Open(AlertTypes{7}, [&] { ++pressed; }, [] {}, true, true);
  Run(0.5f);
  EXPECT_TRUE(Showing(alert->closeBtn));
  Tap("GenericAlert/Window/Button1");
  EXPECT_EQ(pressed, 1);
  EXPECT_FALSE(alert->isOpen());
  EXPECT_EQ(CanvasController::AnimationCount(), 0);
}

TEST_F(AlertTest, ThreeCaptionsWithOneActionWarnAndAButtonWithoutAutoCloseLeavesItOpen) {
  Boot(0);
  // The captions decide how many buttons show. Three captions with one action still give three
  // buttons, along with the warning.
  AddAlert("8", {"一", "二", "三"});
  UI_GenericAlert* alert = Alert();
  engine::LogCapture log;
  int pressed = 0;
  // The false argument turns auto-close off, so pressing a button leaves the box open.
  alert->Open(AlertTypes{8}, [&] { ++pressed; }, nullptr, false, true);
  Run(0.5f);
  EXPECT_TRUE(Showing(alert->btn2));
  EXPECT_TRUE(Showing(alert->btn3));
  EXPECT_EQ(alert->btn3Text->text, "三");
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "action count does not match btn text count??"), 1);
  Tap("GenericAlert/Window/Button1");
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(alert->isOpen()) << "auto-close off: only the action ran";
  // An id with no entry opens nothing.
  EXPECT_FALSE(alert->Open(AlertTypes{99}, nullptr, nullptr, true, true));
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "No alert for id: 99"), 1);
}

TEST_F(AlertTest, ThePageLinksOpenTheHttpsAddressOrThePageInTheGame) {
  Boot(0);
  std::vector<std::string> opened;
  // Replaces the platform's opener, so no browser starts and each address handed over is recorded
  // instead.
  engine::Device::SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  // Of these rows only the plain https address reaches the browser. No address, http, and an https
  // address holding a space and a semicolon all fall back to the page in the game.
  struct Case {
    std::string url;
    ButtonUrl::Opened expected;
  } cases[] = {{"", ButtonUrl::Opened::InGamePage},
               {"https://example.org/privacy", ButtonUrl::Opened::Browser},
               {"http://example.org/privacy", ButtonUrl::Opened::InGamePage},
               {"https://example.org/a b;reboot", ButtonUrl::Opened::InGamePage}};
  for (const Case& c : cases) {
    ButtonUrl::privacyPolicyUrl = c.url;
    opened.clear();
    // An alert left open by the row before would make the isOpen check below wrong for the browser
    // row, so it is closed and given time to finish.
    if (Alert()->isOpen()) Alert()->CloseAlert();
    Run(0.4f);
    EXPECT_EQ(ButtonUrl::OpenPage(UrlLinks::PrivacyPolicy), c.expected) << c.url;
    // The opener must receive the address unchanged and once, or not be called at all.
    EXPECT_EQ(opened, c.expected == ButtonUrl::Opened::Browser ? std::vector<std::string>{c.url} : std::vector<std::string>{})
        << c.url;
    EXPECT_EQ(Alert()->isOpen(), c.expected == ButtonUrl::Opened::InGamePage) << c.url;
  }
  // The settings popup's link, tapped, with no address known: the page shows in the game.
  ButtonUrl::privacyPolicyUrl.clear();
  Alert()->CloseAlert();
  Run(0.4f);
  Tap("Main/SettingsButton");
  Tap("Settings/Window/TermsButton");
  EXPECT_TRUE(Alert()->isOpen());
  EXPECT_EQ(Alert()->title->text, "使用条款");
  // The opener refers to the local list above, so it has to be removed before the case ends.
  engine::Device::SetUrlOpener(nullptr);
}

TEST_F(AlertTest, EveryTapOnAControlPlaysItsClick) {
  Boot(0);
  // The null backend takes the place of real sound output, so the case runs on a machine without
  // an audio device.
  engine.AddSystem<engine::AudioSystem>(std::make_unique<engine::NullAudioBackend>());
  SoundManager* sounds = SoundManager::Instance();
  ASSERT_NE(sounds, nullptr);
  // A source in use is switched on and carries the name of its sound, so counting active objects
  // by name tells how many copies are playing.
  auto playing = [&](const std::string& name) {
    int n = 0;
    for (auto& h : sounds->audioSources)
      if (AudioSourceCtrl* s = h.get(); s && s->sceneObject().activeSelf() && s->sceneObject().name() == name) ++n;
    return n;
  };
  // A tap in short frames, so the click (tens of milliseconds) is still playing when it is looked at.
  auto tap = [&](const std::string& path) {
    // The control's place is worked out at the moment of the tap, since the screens move between
    // rows.
    const engine::Vec2 v = ViewportOf(Find(path));
    engine::InputScript parsed;
    std::string error;
    ASSERT_TRUE(engine::ParseInputScript("press " + std::to_string(v.x) + " " + std::to_string(v.y) + "\nwait 2f\nrelease\n",
                                         "tap", parsed, error));
    platform->SetScript(std::make_unique<engine::ScriptedInputPlayer>(std::move(parsed)));
    // At most 20 frames of 2 ms, 40 ms in all, and fewer if the script ends sooner.
    for (int i = 0; i < 20 && !platform->script()->finished(); ++i) engine.RunFrame(0.002f);
    // One frame more lets the interface react to the release before the caller looks.
    engine.RunFrame(0.002f);
  };
  // The rows depend on their order, each starting from the screen the last one left. The second
  // tap on the switch turns sound back on but is silent itself, and the close button after it can
  // be heard again.
  struct Case {
    const char* control;
    const char* sound;
  } cases[] = {{"Main/SettingsButton", "ButtonTap"},
               {"Settings/Window/SoundToggle/Switch", "ButtonToggle"},
               {"Settings/Window/SoundToggle/Switch", ""},  // the sound is off now: nothing plays
               {"Settings/Window/CloseButton", "ButtonTap"},
               {"Main/LevelSelectButton", "ButtonTap"},
               {"LevelSelect/Scroll/Content/LevelButton_2/Tile", ""},  // locked: silent
               {"LevelSelect/Scroll/Content/LevelButton_1/Tile", "MenuClick"}};
  for (const Case& c : cases) {
    Run(1.0f);  // screens settled, earlier clicks over
    ASSERT_TRUE(Find(c.control) && Find(c.control)->activeInHierarchy()) << c.control;
    tap(c.control);
    if (*c.sound) {
      EXPECT_EQ(playing(c.sound), 1) << c.control;
    } else {
      // A silent control must play none of the three click sounds, not merely a different one from
      // the expected.
      for (const char* any : {"ButtonTap", "ButtonToggle", "MenuClick"}) EXPECT_EQ(playing(any), 0) << c.control;
    }
  }
}

TEST_F(AlertTest, MoreAppsShowsTheStandWhenReadyAndSaysThereIsNoInternetOtherwise) {
  Boot(0);
  Tap("Main/SettingsButton");
  auto* button = Find("Settings/Window/MoreAppsButton")->GetComponent<UI_MoreAppsButton>();
  ASSERT_NE(button, nullptr);
  // Matches the start of the recorded text only, because what follows the name may differ from
  // call to call.
  auto countStands = [] {
    int n = 0;
    for (const std::string& c : SdkSimulator::Get().Calls()) n += c.starts_with("ShowCrossPromotion") ? 1 : 0;
    return n;
  };
  // Calls the handler directly to see its result, which a tap would not give back.
  EXPECT_FALSE(button->OnMoreAppsClick()) << "the shipped stand-in has no stand ready";
  EXPECT_TRUE(NetworkCheck::isNetworkPopupActive);
  EXPECT_TRUE(NoInternetHUD::IsShown()) << "the player is told there is no connection";
  EXPECT_EQ(countStands(), 0);
  // Hiding the message must also clear the flag, which would otherwise go on saying that the popup
  // is up.
  NoInternetHUD::Hide();
  EXPECT_FALSE(NetworkCheck::isNetworkPopupActive);
  SdkSimulator::Get().settings.moreAppsReady = true;
  // With a stand ready, the same button is now used through a real tap. One recorded call shows
  // that the refused attempt left nothing behind.
  Tap("Settings/Window/MoreAppsButton");
  EXPECT_EQ(countStands(), 1);
  EXPECT_FALSE(NetworkCheck::isNetworkPopupActive);
}

TEST_F(AlertTest, TheExtraShotsButtonCountsDownOnTheRevivePopup) {
  Boot(0);
  CanvasController::Open(Popups::Revive);
  auto* extra = engine::FindObjectOfType<UI_ExtraBulletsButton>(true);
  ASSERT_NE(extra, nullptr);
  Run(0.35f);  // the open animation has ended: the countdown starts
  ASSERT_TRUE(extra->sceneObject().activeSelf());
  ASSERT_TRUE(extra->counting());
  EXPECT_FALSE(extra->retrybutton->activeSelf());
  // Even counted from the opening of the popup, 0.35 + 1.6 = 1.95 s is still short of two seconds.
  // The 0.6 s that follows takes it past.
  Run(1.6f);
  EXPECT_FALSE(extra->retrybutton->activeSelf()) << "not before two seconds";
  Run(0.6f);
  EXPECT_TRUE(extra->retrybutton->activeSelf()) << "after two seconds";
  // The bar is tied to the timer, as its share of the full countdown, so the two cannot drift
  // apart.
  EXPECT_NEAR(extra->timerBar->fillAmount, extra->timer / UI_ExtraBulletsButton::kSeconds, 1e-4f);
  Run(3.9f);
  // About 6.5 s after the opening the button is on its way out. It is hidden only when this clip
  // ends, hence the separate wait below.
  EXPECT_EQ(extra->GetComponent<engine::Animator>()->GetCurrentStateInfo().name, "ButtonScaleDown");
  Run(0.4f);
  EXPECT_FALSE(extra->sceneObject().activeSelf()) << "the scale-down ends by hiding it";
  Back();
  EXPECT_EQ(Popup(), "Revive") << "the back key does nothing here";
  // Refusing is the way on from this popup, and it leads to the game over screen.
  Tap("Revive/Window/NoThanksButton");
  EXPECT_EQ(Popup(), "GameOver");
}

// --- the debug menu ---

class DebugMenuTest : public ScreensTest {
 protected:
  // Both switches are static and outlive a case, so they go back to their usual values even if a
  // check stopped the case early.
  void TearDown() override {
    debug_build::enabled = true;
    UI_LevelElement::unlockAllLevels = false;
    ScreensTest::TearDown();
  }
  // The search includes inactive objects, because the menu has to be found when it is hidden as
  // well.
  UI_DebugMenu* Menu() { return engine::FindObjectOfType<UI_DebugMenu>(true); }
  // The hold on the top centre of the screen that opens the closed menu.
  void Hold(float seconds) {
    // The press goes to where the toggle really is, and the hold is given in seconds rather than
    // frames.
    Script("press 0.5 " + std::to_string(TopCentreY()) + "\nwait " + std::to_string(seconds) + "s\nrelease\n");
    Run(0.1f);
  }
  float TopCentreY() {
    UI_DebugMenu* m = Menu();
    // A menu without a toggle button gives no position, so a point just under the top edge is used
    // and the hold can still be tried.
    return m && m->debugButton ? ViewportOf(&m->debugButton->sceneObject()).y : 0.98f;
  }
};

TEST_F(DebugMenuTest, AHoldOnTheTopCentreOpensItAndATapClosesIt) {
  Boot(0);
  UI_DebugMenu* menu = Menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->isActive) << "closed at start";
  EXPECT_FALSE(menu->bloodButton->sceneObject().activeSelf());
  // The needed hold lies between the two lengths used here: 0.2 s is too short and 1.3 s is
  // enough.
  Hold(0.2f);
  EXPECT_FALSE(menu->isActive) << "a short tap leaves it closed";
  EXPECT_EQ(Popup(), "");
  Hold(1.3f);
  ASSERT_TRUE(menu->isActive);
  for (auto* b : {&menu->bloodButton, &menu->toggleInGameUi, &menu->delayVictoryScreen, &menu->newAimControlls,
                  &menu->bulletKillPlayer, &menu->toggleAds, &menu->toggleABGroup, &menu->unlockLevels, &menu->skipLevel})
    EXPECT_TRUE((*b)->sceneObject().activeInHierarchy());
  EXPECT_FALSE(menu->themesObj.empty());
  EXPECT_TRUE(menu->themesObj.front()->activeInHierarchy());
  EXPECT_EQ(menu->debugButton->GetComponent<engine::Image>()->color.a, 1.0f);
  // Once the menu is open a brief tap is enough to close it. The long hold guards only the
  // opening.
  Hold(0.05f);
  EXPECT_FALSE(menu->isActive);
  EXPECT_EQ(menu->debugButton->GetComponent<engine::Image>()->color.a, 0.0f) << "invisible, still pressable";
  EXPECT_FALSE(menu->themesObj.front()->activeInHierarchy());
}

TEST_F(DebugMenuTest, EachSwitchChangesWhatItSays) {
  Boot(0);
  Tap("Main/StartButton");
  UI_DebugMenu* menu = Menu();
  // Opens the menu directly, since the hold has a case of its own.
  menu->ClickedToggleActive();
  ASSERT_TRUE(menu->isActive);
  GameManager* m = manager;
  UI_Ingame* hud = CanvasController::GetPanel<UI_Ingame>();
  // Each row pairs a switch with a reading of the setting it changes, and with its caption for
  // either state. Some captions name the next action, such as "Turn Off blood" while blood is on,
  // and others name the present state.
  struct Case {
    engine::Handle<DebugButton>* button;
    std::function<bool()> state;
    const char* whenOn;
    const char* whenOff;
  } cases[] = {
      {&menu->bloodButton, [] { return GameSettings::InGame().showBlood; }, "Turn Off blood", "Turn On Blood"},
      {&menu->toggleInGameUi, [&] { return hud->ShowingInGameUI(); }, "Turn Off In Game UI", "Turn On In Game UI"},
      {&menu->delayVictoryScreen, [&] { return m->delayVictoryScreen; }, "End screen delay Enabled",
       "End screen delay Disabled"},
      {&menu->newAimControlls, [&] { return m->useNewAimControlls; }, "Use old aim controlls", "Use new aim controlls"},
      {&menu->bulletKillPlayer, [] { return GameSettings::InGame().shouldBulletKillPlayer; },
       "Bullet kill player Enabled", "Bullet kill player Disabled"},
      {&menu->toggleAds, [] { return SdkSimulator::Get().AdvertsOffered() && NimWrapper::Existing()->IsAdsActive(); },
       "Ads Enabled", "Ads Disabled"},
      {&menu->unlockLevels, [] { return UI_LevelElement::unlockAllLevels; }, "Levels unlocked", "Levels locked"},
  };
  for (const Case& c : cases) {
    DebugButton* b = c.button->get();
    ASSERT_NE(b, nullptr);
    // The starting value is read and not assumed, so a row works whichever way its switch stands.
    const bool before = c.state();
    EXPECT_EQ(b->Title(), before ? c.whenOn : c.whenOff);
    b->button->Press();
    EXPECT_NE(c.state(), before) << c.whenOn;
    EXPECT_EQ(b->Title(), before ? c.whenOff : c.whenOn);
    // The second press proves the way back and also leaves the shared settings as they were for
    // later cases.
    b->button->Press();
    EXPECT_EQ(c.state(), before) << c.whenOn << ": twice is back";
  }
}

TEST_F(DebugMenuTest, TheABGroupCyclesAndWrapsAfterGroupAll) {
  Boot(0);
  UI_DebugMenu* menu = Menu();
  menu->ClickedToggleActive();
  DebugButton* ab = menu->toggleABGroup.get();
  ASSERT_NE(NimWrapper::Existing(), nullptr);
  const std::vector<std::string> order = {"Control", "A", "B", "C", "D", "All"};
  // Cuts off the fixed start of the caption and leaves the group's name.
  auto shown = [&] { return ab->Title().substr(std::string("Toggle A/B Group: ").size()); };
  const size_t start = size_t(std::find(order.begin(), order.end(), shown()) - order.begin());
  // If the name is not in the list, the search gives the list's size, and the steps below would be
  // counted from a wrong place.
  ASSERT_LT(start, order.size()) << ab->Title();
  for (size_t i = 1; i <= order.size(); ++i) {
    ab->button->Press();
    // The remainder makes the list a ring. Starting from Control at 0, the first press gives A,
    // and the sixth gives (0 + 6) % 6 = 0, which is Control again.
    EXPECT_EQ(shown(), order[(start + i) % order.size()]) << "press " << i;
    EXPECT_EQ(ABTestGroupName(NimWrapper::Existing()->GetActiveTestGroup()), DebugServices::Groups()[(start + i) % order.size()])
        << "the services play the group shown";
  }
  // Changing the group rebuilds the level, so one must be present after the last press.
  ASSERT_TRUE(controller().GetLevel()) << "the level was built again";
}

TEST_F(DebugMenuTest, TheSkipButtonWinsTheLevelAndAThemeRecoloursIt) {
  Boot(0);
  Tap("Main/StartButton");
  UI_DebugMenu* menu = Menu();
  menu->ClickedToggleActive();
  ASSERT_GE(menu->themesObj.size(), 2u);
  auto* second = menu->themesObj[1]->GetComponent<DebugThemeElement>();
  // Turning the second theme on has to apply its colours and also turn the first one off.
  second->themeToggles->SetIsOn(true);
  EXPECT_EQ(manager->GetCurrentColorStyleData()->name, second->colorStyles);
  EXPECT_FALSE(menu->themesObj[0]->GetComponent<DebugThemeElement>()->themeToggles->isOn()) << "one theme at a time";
  menu->skipLevel->button->Press();
  // Leaves time for the win to run through to the Victory popup.
  Run(1.5f);
  EXPECT_EQ(Popup(), "Victory");
  // The win counts like a played one, so the selection moves from level 0 to level 1.
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 1);
}

TEST_F(DebugMenuTest, ANumberFieldGivenTextShowsTheValueAgainAndChangesNothing) {
  Boot(0);
  UI_DebugMenu* menu = Menu();
  menu->ClickedToggleActive();
  DebugInput* field = nullptr;
  // Keeps the last number field found. The checks below treat it as the one for
  // slowMotionMultiplier.
  for (auto& h : menu->elements)
    if (auto* i = h ? h->GetComponent<DebugInput>() : nullptr) field = i;
  ASSERT_NE(field, nullptr);
  const float before = GameSettings::InGame().slowMotionMultiplier;
  field->inputField->SetText("abc");
  EXPECT_EQ(GameSettings::InGame().slowMotionMultiplier, before);
  // Read back as a number, so the check does not depend on how many decimals the field shows.
  EXPECT_EQ(std::stof(field->inputField->text()), before);
  field->inputField->SetText("0.1");
  EXPECT_FLOAT_EQ(GameSettings::InGame().slowMotionMultiplier, 0.1f);
  // These settings are shared, so the value is put back by hand.
  GameSettings::InGame().slowMotionMultiplier = before;
}

TEST_F(DebugMenuTest, AReleaseBuildCannotOpenIt) {
  // Set before Boot, because the menu decides at its creation whether it gets a toggle.
  debug_build::enabled = false;
  Boot(0);
  UI_DebugMenu* menu = Menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->sceneObject().activeInHierarchy()) << "hidden at creation";
  EXPECT_FALSE(menu->debugButton) << "no toggle was made";
  // Longer than the 1.3 s that opens the menu in a development build, so a hold that is too short
  // cannot explain the result.
  Hold(1.5f);
  EXPECT_FALSE(menu->sceneObject().activeInHierarchy()) << "the hold opens nothing";
  // Unlike the lookup in Menu, this search does not ask for inactive objects, so it is about a
  // button the player could see.
  EXPECT_EQ(engine::FindObjectOfType<DebugSkipLevelButton>(), nullptr) << "no skip button shows";
}

}  // namespace
}  // namespace trickshot::ui_tests
