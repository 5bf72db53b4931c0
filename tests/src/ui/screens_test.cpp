// The screens over a booted fixture game: every route by a scripted tap on its control, the HUD's
// shot icons and stars, the victory stars, title and weapon bar, the game-over titles, the
// switches writing the progress store, the back key, the replay layer, and the text table.
#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "src/replay/replay_manager.h"
#include "engine/ui/font.h"
#include "engine/ui/text_layout.h"
#include "src/ui/data_displayers.h"
#include "src/ui/ui_fade_out.h"
#include "src/ui/ui_icons.h"
#include "src/ui/ui_ingame.h"
#include "src/ui/ui_settings.h"
#include "src/ui/ui_victory.h"
#include "tests/src/ui/screens_fixture.h"

#include <cmath>

namespace trickshot::ui_tests {
namespace {

using engine::Color;

// Compares red, green and blue to within 0.001 and leaves alpha out, so two colours that differ
// only in opacity count as near.
bool Near(const Color& a, const Color& b) {
  return std::abs(a.r - b.r) < 1e-3f && std::abs(a.g - b.g) < 1e-3f && std::abs(a.b - b.b) < 1e-3f;
}

// Boot takes a zero-based level index while the labels count from one: index 2 loads the level
// object S2 and shows as 3.
TEST_F(ScreensTest, TheGameStartsAtTheMainMenuOverTheFrozenSavedLevel) {
  Boot(2);
  EXPECT_EQ(Panel(), "Main");
  EXPECT_EQ(Popup(), "");
  EXPECT_EQ(TextAt("Main/LevelPill/Level"), "关卡3");
  EXPECT_EQ(engine::Time::timeScale(), 0) << "the level behind the menu stands still";
  ASSERT_TRUE(manager->gameController && controller().GetLevel());
  EXPECT_EQ(controller().GetLevel()->sceneObject().name(), "S2 (Clone)");
}

// The looped index 12 falls in the third group of five: 12 / 5 is 2 in whole numbers, shown as 3.
TEST_F(ScreensTest, InTheBossFunnelTheMenuNamesTheGroupOfFive) {
  bossFunnel = true;
  // Looped level 12 with seven levels: index 6 on the fourth pass (6 + 3 x 2).
  engine::KeyValueStore::OpenDefault(root / "data");
  // The loop count goes into the store under the data folder before the boot, and the store is let
  // go again, so the later check for 12 shows that the booted game picked the count up from there.
  PlayerData::SetLevelLoopsCount(3);
  engine::KeyValueStore::ResetDefault();
  Boot(6);
  ASSERT_EQ(PlayerData::LoopedLevelIdx(), 12);
  EXPECT_EQ(TextAt("Main/LevelPill/Level"), "关卡3");
}

// Each control, tapped with scripted input, leads where it should.
TEST_F(ScreensTest, EveryControlTakesItsRoute) {
  // The steps form one long walk through a single booted game: each starts on the screen, level
  // and time scale that the step before it left, so they can't be reordered or run alone.
  Boot(0);
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* panel;
    const char* popup;
    int selectedLevel;
    float timeScale;
  };
  // The level column is the selected index after the step. A win moves it on at once, before any
  // button is tapped (0 becomes 1), a loss leaves it alone, and a replay from the victory steps
  // back to the level just played (2 becomes 1). A restart right after the kill, before the
  // victory opens, keeps it at 1.
  const Step steps[] = {
      {"menu start", [&] { Tap("Main/StartButton"); }, "Ingame", "", 0, 1},
      {"HUD pause", [&] { Tap("Ingame/Window/PauseButton"); }, "Ingame", "Pause", 0, 0},
      {"pause resume", [&] { Tap("Pause/Window/ResumeButton"); }, "Ingame", "", 0, 1},
      {"win", [&] { Kill(); Run(3.5f); }, "", "Victory", 1, -1},
      {"victory next", [&] { Tap("Victory/Window/NextButton"); }, "Ingame", "", 1, 1},
      {"loss", [&] { Kill(true); Run(0.6f); }, "", "GameOver", 1, -1},
      {"game over retry", [&] { Tap("GameOver/Window/RetryButton"); }, "Ingame", "", 1, 1},
      {"win again", [&] { Kill(); Run(3.5f); }, "", "Victory", 2, -1},
      {"victory replay", [&] { Tap("Victory/Window/ReplayButton"); }, "Ingame", "", 1, 1},
      {"HUD restart", [&] { Kill(); Tap("Ingame/Window/RestartButton"); }, "Ingame", "", 1, 1},
      {"win a third time", [&] { Kill(); Run(3.5f); }, "", "Victory", 2, -1},
      {"victory settings", [&] { Tap("Victory/Window/TitleBand/SettingsButton"); }, "", "Settings", 2, -1},
      {"settings close", [&] { Tap("Settings/Window/CloseButton"); }, "", "Victory", 2, -1},
      {"victory menu", [&] { Tap("Victory/Window/MenuButton"); }, "Main", "", 2, 0},
      {"menu settings", [&] { Tap("Main/SettingsButton"); }, "Main", "Settings", 2, 0},
      {"settings close to menu", [&] { Tap("Settings/Window/CloseButton"); }, "Main", "", 2, 0},
      {"start from the menu", [&] { Tap("Main/StartButton"); }, "Ingame", "", 2, 1},
      {"pause", [&] { Tap("Ingame/Window/PauseButton"); }, "Ingame", "Pause", 2, 0},
      {"pause to menu", [&] { Tap("Pause/Window/MenuButton"); }, "Main", "", 2, 0},
      {"loss from a fresh start", [&] { Tap("Main/StartButton"); Kill(true); Run(0.6f); }, "", "GameOver", 2, -1},
      {"game over menu", [&] { Tap("GameOver/Window/MenuButton"); }, "Main", "", 2, 0},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(Panel(), s.panel) << s.what;
    EXPECT_EQ(Popup(), s.popup) << s.what;
    EXPECT_EQ(PlayerData::SelectedLevelIdx(), s.selectedLevel) << s.what;
    // A time scale of -1 in the table means it is not checked at that step.
    if (s.timeScale >= 0) {
      EXPECT_EQ(engine::Time::timeScale(), s.timeScale) << s.what;
    }
    EXPECT_EQ(CanvasController::AnimationCount(), 0) << s.what << ": every animation has ended";
    // The EXPECT checks don't stop the test by themselves. Going on from a wrong screen would only
    // add follow-on failures that hide the first one.
    if (::testing::Test::HasFailure()) break;
  }
}

// Plays level 2 as a test level while the stored selection stays at 0. Winning, replaying, losing
// and retrying must all keep loading the test level, and at the end neither the selected index nor
// the stars of level 2 may have changed.
TEST_F(ScreensTest, ATestLevelPlaysAgainFromTheEndScreensAndLeavesTheProgressAlone) {
  Boot(0);
  manager->editorLevel = LevelAssets::GetLevel(2);
  ASSERT_TRUE(manager->editorLevel);
  manager->LoadAndStartCurrentLevelEditor();
  Run(0.3f);
  Kill();
  Run(3.5f);
  ASSERT_EQ(Popup(), "Victory");
  Tap("Victory/Window/ReplayButton");
  EXPECT_EQ(Panel(), "Ingame");
  ASSERT_TRUE(controller().GetLevel());
  EXPECT_EQ(controller().GetLevel()->sceneObject().name(), "S2 (Clone)");
  // The first run killed the target, so a count of one shows that the replay did not reuse the
  // level object already played.
  EXPECT_EQ(controller().amountOfTargets, 1) << "a fresh copy";
  Kill(true);
  Run(0.6f);
  ASSERT_EQ(Popup(), "GameOver");
  Tap("GameOver/Window/RetryButton");
  EXPECT_EQ(Panel(), "Ingame");
  EXPECT_EQ(controller().GetLevel()->sceneObject().name(), "S2 (Clone)");
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 0);
  EXPECT_EQ(PlayerData::GetStarsInLevel(2), 0);
}

// Shots are reported straight to the controller with BulletShoot, so the icons and stars are
// tested without aiming or hitting anything.
TEST_F(ScreensTest, TheHudShowsOneIconPerShotAndTheNextOnePulses) {
  Boot(3);  // two pistol shots, then a grenade
  Tap("Main/StartButton");
  UI_Ingame* hud = CanvasController::GetPanel<UI_Ingame>();
  ASSERT_NE(hud, nullptr);
  ASSERT_EQ(hud->bullets.size(), 3u);
  EXPECT_EQ(hud->bullets[2]->GetComponent<engine::Image>()->sprite, ui::IconSprite(ui::Icon::Grenade));
  EXPECT_EQ(hud->bullets[0]->GetComponent<engine::Image>()->sprite, ui::IconSprite(ui::Icon::Bullet));
  // The row is as wide as its icons together, here three template widths.
  EXPECT_FLOAT_EQ(hud->bulletsParent->sizeDelta.x, hud->bulletTemplate->sizeDelta.x * 3);
  const Color current = GameSettings::InGame().currentBulletIconColor;
  EXPECT_TRUE(Near(hud->bullets[0]->GetComponent<engine::Image>()->color, current));
  controller().BulletShoot();
  Run(0.1f);
  // A used icon is switched off but stays in the list, so an icon's index remains the index of its
  // shot.
  EXPECT_FALSE(hud->bullets[0]->activeSelf());
  EXPECT_TRUE(hud->bullets[1]->activeSelf());
  EXPECT_TRUE(Near(hud->bullets[1]->GetComponent<engine::Image>()->color, current));
  EXPECT_EQ(hud->bullets[1]->GetComponent<engine::Animator>()->GetCurrentStateInfo().name, "BulletIconPulse");
  // Stars: one shot of a three-star count of one keeps all three; a second loses one.
  EXPECT_TRUE(Near(hud->stars[2]->color, hud->starColor));
  controller().BulletShoot();
  Run(0.1f);
  // The second shot empties only the last star: with two shots used, stars 0 and 1 stay filled and
  // star 2 turns to the empty colour.
  EXPECT_TRUE(Near(hud->stars[1]->color, hud->starColor));
  EXPECT_TRUE(Near(hud->stars[2]->color, hud->starEmptyColor));
  // Re-opened (after a pause) the used icons are hidden at once.
  Tap("Ingame/Window/PauseButton");
  Tap("Pause/Window/ResumeButton");
  // Opening the HUD again must not add a second row of icons: there are still three, with the
  // first two used up.
  ASSERT_EQ(hud->bullets.size(), 3u);
  EXPECT_FALSE(hud->bullets[0]->activeSelf());
  EXPECT_FALSE(hud->bullets[1]->activeSelf());
  EXPECT_TRUE(hud->bullets[2]->activeSelf());
}

// The two waits sample the sequence after a kill: 1.2 s in, the replay runs and neither the HUD
// nor another panel is open; 2.5 s later the victory has opened and the replay layer is gone.
TEST_F(ScreensTest, TheReplayLayerReplacesTheHudDuringTheSlowMotionAndGivesWayToTheVictory) {
  Boot(0);
  Tap("Main/StartButton");
  Kill();
  Run(1.2f);
  EXPECT_TRUE(ReplayManager::isPlayingReplay());
  EXPECT_EQ(Overlay(), "Replay");
  EXPECT_EQ(Panel(), "");
  Run(2.5f);
  EXPECT_EQ(Popup(), "Victory");
  EXPECT_EQ(Overlay(), "");
}

// Both cases share one boot and play the same level. The second run is worse than the first, so
// the popup must count the stars of the run just played, not the better earlier result.
TEST_F(ScreensTest, TheVictoryNamesTheLevelAndShowsTheStarsEarned) {
  struct Case {
    int shotsBeforeTheKill;
    int stars;
  } cases[] = {{0, 3}, {1, 2}};
  Boot(2);
  for (const Case& c : cases) {
    // The first case starts from the main menu, the second from the victory popup that the first
    // case left open.
    if (Panel() != "Ingame") Tap(Panel() == "Main" ? "Main/StartButton" : "Victory/Window/ReplayButton");
    for (int i = 0; i < c.shotsBeforeTheKill; ++i) controller().BulletShoot();
    Kill();
    Run(3.5f);
    ASSERT_EQ(Popup(), "Victory");
    // The win has already moved the selected level on, yet the title must still name the level
    // that was played, index 2 shown as 3.
    EXPECT_EQ(TextAt("Victory/Window/TitleBand/Title"), "关卡3完成");
    UI_Victory* victory = CanvasController::GetPopup<UI_Victory>();
    for (int j = 0; j < 3; ++j) {
      const Color expected = j < c.stars ? Color::White() : Color(0, 0, 0, 1);
      EXPECT_TRUE(Near(victory->stars[size_t(j)]->color, expected)) << c.stars << " stars, star " << j + 1;
    }
  }
}

// Wins level 1 and then level 2 with the grenade due at level 3. Each win fills the bar by one
// level's share of the way from the previous unlock, and the second win completes it.
TEST_F(ScreensTest, TheWeaponBarFillsTowardsTheGrenadeAndTheUnlockLevelRecordsIt) {
  Boot(1);
  LevelAssets* assets = LevelAssets::Instance();
  ASSERT_EQ(assets->grenadeLevel, 3);
  EXPECT_FALSE(PlayerData::IsWeaponUnlocked("Grenade"));
  manager->StartLevelMenu();
  Run(0.3f);
  Kill();
  // Steps frame by frame, for at most 500 x 0.02 = 10 s, and stops as soon as the popup opens. A
  // fixed long wait would use up the delay before the bar moves, which is checked below.
  for (int i = 0; i < 500 && Popup() != "Victory"; ++i) engine.RunFrame(0.02f);
  ASSERT_EQ(Popup(), "Victory");
  UI_Victory* victory = CanvasController::GetPopup<UI_Victory>();
  // The completed level is 1: L = 1, the bar runs from the previous unlock P to the grenade's N.
  const int P = assets->GetPreviousWeaponUnlockLevel(1), N = assets->GetWeaponUnlockLevel(1);
  ASSERT_EQ(N, 3);
  const float S = victory->weaponStartValue;
  // The bar starts at S instead of 0, so progress from 0 to 1 is mapped onto S to 1 and clamped at
  // both ends.
  auto lerp = [&](float t) { return S + (1 - S) * std::clamp(t, 0.0f, 1.0f); };
  EXPECT_NEAR(victory->previousWeaponUnlockProgress, lerp(float(1 - P) / float(N - P)), 1e-5f);
  // The target is one level further than the start: if P were 0, the bar would go from 1/3 to 2/3
  // of the span above S.
  EXPECT_NEAR(victory->nextWeaponUnlockProgress, lerp(float(1 - P + 1) / float(N - P)), 1e-5f);
  EXPECT_EQ(victory->weaponImage->sprite, ui::IconSprite(ui::Icon::Grenade));
  Run(0.2f);
  EXPECT_NEAR(victory->BarValue(), victory->previousWeaponUnlockProgress, 1e-4f) << "it rests during the delay";
  const InGameSettings& in = GameSettings::InGame();
  // Waits out the delay, then the time of a whole run at the set speed, plus 0.2 s to spare.
  Run(in.weaponUnlockDelay + 1.0f / in.weaponUnlockSpeed + 0.2f);
  EXPECT_NEAR(victory->BarValue(), victory->nextWeaponUnlockProgress, 1e-3f);
  EXPECT_FALSE(PlayerData::IsWeaponUnlocked("Grenade"));

  // Level 2, the last before the grenade's first level: the bar ends full and the grenade is owned
  // from the next level on.
  Tap("Victory/Window/NextButton");
  ASSERT_EQ(PlayerData::SelectedLevelIdx(), 2);
  Kill();
  Run(3.5f);
  ASSERT_EQ(Popup(), "Victory");
  // The win has moved the looped index to 3, the grenade's first level, which is why the weapon
  // counts as unlocked already.
  ASSERT_EQ(PlayerData::LoopedLevelIdx(), N);
  // Checked before the bar has had time to fill: the unlock must not depend on the player watching
  // the animation to its end.
  EXPECT_TRUE(PlayerData::IsWeaponUnlocked("Grenade")) << "recorded at once";
  // Whatever P is, (2 - P + 1) / (3 - P) is 1, so the bar's target is exactly full. The popup
  // pointer from the first win is still used here, so the screen object must outlive its closing.
  EXPECT_NEAR(victory->nextWeaponUnlockProgress, 1.0f, 1e-5f);
  Run(in.weaponUnlockDelay + 1.0f / in.weaponUnlockSpeed + 0.5f);
  EXPECT_NEAR(victory->BarValue(), 1.0f, 1e-3f);
  EXPECT_EQ(victory->weaponUnlockAnimator->GetCurrentStateInfo().name, "WeaponUnlocked");
}

// Tests the bar's formula on its own, without winning a level or opening the popup.
TEST_F(ScreensTest, OnceEveryWeaponIsOwnedTheBarApproachesItsStopValue) {
  Boot(0);
  UI_Victory* victory = CanvasController::GetPopup<UI_Victory>();
  ASSERT_NE(victory, nullptr);
  const float S = victory->weaponStartValue, E = GameSettings::InGame().weaponUnlockPercentStop;
  const float K = float(GameSettings::InGame().levelWhereUnlockWeaponBarStops);
  // At level K the bar has covered 1 - 2^-10, about 99.9 %, of the way from S to E. At level 0 it
  // stands at S, and even at 2K it must stay below E.
  EXPECT_NEAR(victory->AllUnlockedBarValue(K), S + (E - S) * (1 - std::pow(2.0f, -10.0f)), 1e-6f);
  EXPECT_NEAR(victory->AllUnlockedBarValue(0), S, 1e-6f);
  EXPECT_LT(victory->AllUnlockedBarValue(2 * K), E);
}

// A loss does not move the selected level, so the title is simply the played index plus one: 6
// gives 7.
TEST_F(ScreensTest, TheGameOverTitleNamesTheFailedLevel) {
  Boot(6);
  Tap("Main/StartButton");
  Kill(true);
  Run(0.6f);
  ASSERT_EQ(Popup(), "GameOver");
  EXPECT_EQ(TextAt("GameOver/Window/TitleBand/Title"), "关卡7失败");
}

// With the boss funnel on, the same loss shows a fixed text without a level number. The flag is
// set before Boot, as in the other funnel tests.
TEST_F(ScreensTest, InTheBossFunnelTheGameOverSaysTryAgain) {
  bossFunnel = true;
  Boot(1);
  Tap("Main/StartButton");
  Kill(true);
  Run(0.6f);
  ASSERT_EQ(Popup(), "GameOver");
  EXPECT_EQ(TextAt("GameOver/Window/TitleBand/Title"), "Try again");
}

// The switches are inverted: on means the feature is off. Starting with both features enabled, a
// tap on the sound switch therefore disables sound and leaves the switch on.
TEST_F(ScreensTest, TheSwitchesWriteTheProgressStoreAndActAtOnce) {
  Boot(0);
  Tap("Main/SettingsButton");
  ASSERT_EQ(Popup(), "Settings");
  UI_Settings* settings = CanvasController::GetPopup<UI_Settings>();
  ASSERT_TRUE(PlayerData::SoundEnabled());
  ASSERT_TRUE(PlayerData::MusicEnabled());
  EXPECT_FALSE(settings->soundToggle->isOn()) << "a switch is on when its feature is off";
  Tap("Settings/Window/SoundToggle/Switch");
  EXPECT_FALSE(PlayerData::SoundEnabled());
  EXPECT_TRUE(Near(settings->soundToggleAnim->color, UI_Settings::transparentWhite));
  EXPECT_EQ(SoundManager::PlaySound(SoundNames::ButtonTap), nullptr) << "no sound plays from now on";
  Tap("Settings/Window/MusicToggle/Switch");
  EXPECT_FALSE(PlayerData::MusicEnabled());
  Tap("Settings/Window/MusicToggle/Switch");
  EXPECT_TRUE(PlayerData::MusicEnabled()) << "each tap flips the stored switch once";
  // Stored: a fresh store reads the same.
  engine::KeyValueStore::ResetDefault();
  engine::KeyValueStore::OpenDefault(root / "data");
  EXPECT_FALSE(PlayerData::SoundEnabled());
  EXPECT_TRUE(PlayerData::MusicEnabled());
  // The pause popup shows the same switches.
  Tap("Settings/Window/CloseButton");
  Tap("Main/StartButton");
  Tap("Ingame/Window/PauseButton");
  ASSERT_EQ(Popup(), "Pause");
  // Sound is off at this point, so the inverted switch must show on, and the tap that follows
  // enables sound again.
  EXPECT_TRUE(Find("Pause/Window/SoundToggle/Switch")->GetComponent<engine::Toggle>()->isOn());
  Tap("Pause/Window/SoundToggle/Switch");
  EXPECT_TRUE(PlayerData::SoundEnabled());
}

// Each press must be handled by one screen only. If the HUD and the pause popup both reacted to
// the same press, the popup would open and close, or close and open, at once, which the checks
// after each press would show.
TEST_F(ScreensTest, TheBackKeyGoesToTheScreenOnTop) {
  Boot(0);
  Tap("Main/SettingsButton");
  Back();
  EXPECT_EQ(Popup(), "") << "the settings popup closed";
  EXPECT_EQ(Panel(), "Main");
  Back();
  EXPECT_EQ(Popup(), "Exit") << "with no popup, back asks to quit";
  Back();
  EXPECT_EQ(Popup(), "");
  Tap("Main/StartButton");
  // With no popup open, the back key depends on the panel: the main menu asks to quit, while the
  // HUD pauses the game.
  Back();
  EXPECT_EQ(Popup(), "Pause");
  EXPECT_EQ(engine::Time::timeScale(), 0);
  Back();  // the pause popup resumes; the HUD does not open it again
  EXPECT_EQ(Popup(), "");
  EXPECT_EQ(Panel(), "Ingame");
  EXPECT_EQ(engine::Time::timeScale(), 1);
  Back();  // a second pause opens like the first and is not closed by the press that opened it
  EXPECT_EQ(Popup(), "Pause");
  EXPECT_EQ(engine::Time::timeScale(), 0);
  Back();
  EXPECT_EQ(Popup(), "");
  Back();
  EXPECT_EQ(Popup(), "Pause") << "every later press still pauses";
}

// Index 4 is the fifth level. The fade is started directly with no callbacks, so the test needs no
// change of level.
TEST_F(ScreensTest, TheFadeAnnouncesTheBossBeforeEveryFifthLevel) {
  bossFunnel = true;
  Boot(4);
  UI_FadeOut::FadeOut(nullptr, nullptr, true, false);
  // Looks early, while the fade still covers the screen; a second later the overlay has cleared
  // and the label could no longer be checked.
  Run(0.05f);
  engine::SceneObject* label = Find("FadeOut/BossText");
  ASSERT_TRUE(label->activeSelf());
  EXPECT_EQ(label->GetComponent<engine::Text>()->text, "BOSS FIGHT!");
  EXPECT_FLOAT_EQ(label->GetComponent<engine::Text>()->fontSize, 160);
  Run(1.0f);
  EXPECT_EQ(Overlay(), "") << "the fade opened and cleared by itself";
}

TEST_F(ScreensTest, TextsComeFromTheTextTable) {
  Boot(0);
  EXPECT_EQ(Localization::GetStringFormatted(TextIds::LevelComplete, {"3"}), "关卡3完成");
  EXPECT_EQ(Localization::GetStringFormatted(TextIds::LevelFailed, {"7"}), "关卡7失败");
  EXPECT_EQ(Localization::GetString(TextIds::TryAgain), "Try again");
  // The capture serves two ends: it counts the expected warning, and while it is held LogCheck
  // ignores the line, which would otherwise fail this test.
  engine::LogCapture log;
  // An unknown id comes back as the text itself, so a missing entry shows on screen as its name
  // instead of a blank.
  EXPECT_EQ(Localization::GetString("NoSuchText"), "NoSuchText");
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "No text for id: NoSuchText"), 1);
  EXPECT_EQ(Localization::Format("{0}/{1} {2}", {"2", "3"}), "2/3 {2}") << "unknown placeholders stay";
}

TEST_F(ScreensTest, EveryCharacterOfTheTextTableIsInBothBakedFaces) {
  Boot(0);
  Localization* table = Localization::Instance();
  ASSERT_NE(table, nullptr);
  // Without this lower bound an empty or barely loaded table would pass, as the loops below would
  // have little or nothing to check.
  ASSERT_GT(table->textData.size(), 30u);
  for (bool bold : {false, true}) {
    std::shared_ptr<engine::Font> font = engine::Font::Default(bold);
    ASSERT_NE(font, nullptr);
    for (const LocalizedData& d : table->textData) {
      // Goes by code point, not by byte, since a Chinese character takes several bytes in UTF-8
      // but needs one glyph.
      for (char32_t cp : engine::DecodeUtf8(d.text))
        EXPECT_TRUE(font->HasCharacter(uint32_t(cp))) << d.name << ": U+" << std::hex << uint32_t(cp)
                                                       << (bold ? " (bold)" : "");
    }
  }
}

TEST_F(ScreensTest, AShotCounterLabelFollowsEveryShot) {
  Boot(0);
  Tap("Main/StartButton");
  engine::SceneObject* o = engine::CreateUIObject("Counter");
  o->SetActive(false);  // set up before its first activation, as a screen's data would be
  o->AddComponent<engine::Text>();
  auto* counter = o->AddComponent<TextDataDisplayer>();
  counter->formattingText = "{0}/{1}";
  // The values fill the placeholders by position: {0} is the count of shots left, {1} the most the
  // level gives.
  counter->values = {TextDataDisplayer::Bullet_CountCurrent, TextDataDisplayer::Bullet_CountMax};
  o->SetActive(true);
  EXPECT_EQ(o->GetComponent<engine::Text>()->text, "2/2");
  controller().BulletShoot();
  // No frame runs between the shot and this check, so the label must be updated by the shot itself
  // and not by a later per-frame update.
  EXPECT_EQ(o->GetComponent<engine::Text>()->text, "1/2");
  // A label without values keeps its text.
  engine::SceneObject* fixed = engine::CreateUIObject("Fixed");
  // This label is given a format but no values, so neither its set-up nor the next shot may
  // replace the text with a bare {0}.
  fixed->AddComponent<engine::Text>()->text = "固定";
  fixed->AddComponent<TextDataDisplayer>()->formattingText = "{0}";
  controller().BulletShoot();
  EXPECT_EQ(fixed->GetComponent<engine::Text>()->text, "固定");
}

}  // namespace
}  // namespace trickshot::ui_tests
