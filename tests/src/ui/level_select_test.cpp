// Level select over a booted fixture game: the recycling list keeps a small pool however long the
// funnel is and binds every level's number, lock and stars as it scrolls; a drag and a fling move
// it; an unlocked level starts, a locked one does nothing; every way in returns where it came from.
#include "src/ui/ui_builder.h"
#include "src/ui/ui_level_element.h"
#include "src/ui/ui_level_select.h"
#include "src/services/sdk_simulator.h"
#include "src/ui/ui_services.h"
#include "tests/src/ui/screens_fixture.h"

#include <cmath>
#include <set>

namespace trickshot::ui_tests {
namespace {

class LevelSelectTest : public ScreensTest {
 protected:
  UI_LevelSelect* Panel_() { return CanvasController::GetPanel<UI_LevelSelect>(); }
  ContinuousScroll& List() { return *Panel_()->scroll; }
  // Stars won on the first `won` levels (3, 2, 1, 3, ...), the next one reached.
  void Progress(int won) {
    for (int i = 0; i < won; ++i) PlayerData::SetStarsInLevel(i, 3 - i % 3);
    PlayerData::SetUnlockedLevelIdx(won);
  }
  static int ExpectedStars(int level, int won) { return level < won ? 3 - level % 3 : 0; }
  // Checks every bound element against the progress; returns the indices shown.
  std::set<int> CheckBound(int won) {
    std::set<int> seen;
    for (auto& h : List().elements) {
      auto* e = dynamic_cast<UI_LevelElement*>(h.get());
      if (!e || !e->sceneObject().activeSelf()) continue;
      const int i = e->boundIndex;
      seen.insert(i);
      EXPECT_EQ(e->btnText->text, std::to_string(i + 1));
      EXPECT_EQ(e->sceneObject().name(), "LevelButton_" + std::to_string(i + 1));
      const bool locked = i > won;
      EXPECT_EQ(e->IsLocked(), locked) << "level " << i;
      EXPECT_EQ(e->StarsShown(), ExpectedStars(i, won)) << "level " << i;
      EXPECT_EQ(e->btn->interactable, !locked) << "level " << i;
      EXPECT_EQ(e->btnText->sceneObject().activeSelf(), !locked) << "level " << i;
      for (int s = 0; s < 3; ++s)
        if (!locked) {
          const bool earned = s < ExpectedStars(i, won);
          EXPECT_EQ(e->starImages[size_t(s)]->color.a, earned ? 1.0f : trickshot::ui::palette::kStarUnearned.a) << i << " " << s;
        }
    }
    return seen;
  }
  void OpenFromMain() {
    Tap("Main/LevelSelectButton");
    ASSERT_EQ(Panel(), "LevelSelect");
  }
};

TEST_F(LevelSelectTest, NinetyLevelsKeepASmallPoolAndScrollingBindsEveryLevelRight) {
  levelCount = 90;
  Boot(0);
  Progress(40);
  OpenFromMain();
  ContinuousScroll& list = List();
  EXPECT_EQ(list.elementsTotalCount, 89);
  EXPECT_EQ(list.columnCount, 4);
  // The pool: enough rows to cover the view plus two, whatever the length of the list.
  const engine::Rect view = list.scrollRect->GetComponent<engine::RectTransform>()->rect();
  const engine::Vec2 tile = engine::RectOf(list.levelElementTemplate->sceneObject()).sizeDelta;
  const int rows = std::max(int(std::ceil(view.width / tile.x)), int(std::ceil(view.height / tile.y)));
  EXPECT_EQ(list.elements.size(), size_t((rows + 2) * 4));
  EXPECT_LT(list.elements.size(), 90u);
  // The content is as long as the whole list: 23 rows of 4, the gaps and both borders.
  EXPECT_FLOAT_EQ(list.content->sizeDelta.y, tile.y * 23 + list.spacing.y * 22 + list.borderTopBot.x + list.borderTopBot.y);
  // It opened near the level reached (40, on row 10).
  EXPECT_NE(list.ElementShowing(40), nullptr);

  // Down to the end and back, half a row at a time: every level shows with its number, lock and stars.
  const float stride = tile.y + list.spacing.y;
  const float end = list.content->sizeDelta.y - view.height;
  std::set<int> seen;
  for (float y = 0; y <= end + stride; y += stride * 0.5f) {
    list.content->anchoredPosition.y = std::min(y, end);
    Run(0.04f);
    const std::set<int> now = CheckBound(40);
    seen.insert(now.begin(), now.end());
    EXPECT_LE(list.elements.size(), size_t((rows + 2) * 4)) << "the pool never grows while scrolling";
  }
  EXPECT_EQ(seen.size(), 90u) << "every level was shown on the way down";
  EXPECT_NE(list.ElementShowing(89), nullptr);
  EXPECT_EQ(list.ElementShowing(0), nullptr) << "the top of the list is recycled at the end";
  for (float y = end; y >= -stride; y -= stride * 0.5f) {
    list.content->anchoredPosition.y = std::max(y, 0.0f);
    Run(0.04f);
    CheckBound(40);
  }
  ASSERT_NE(list.ElementShowing(0), nullptr);
  EXPECT_EQ(static_cast<UI_LevelElement*>(list.ElementShowing(0))->btnText->text, "1");
  EXPECT_FALSE(HasFailure());
}

TEST_F(LevelSelectTest, TurningTheScreenSwitchesTheColumnsAndResizesThePool) {
  levelCount = 40;
  Boot(0);
  OpenFromMain();
  ContinuousScroll& list = List();
  ASSERT_EQ(list.columnCount, 4);
  const size_t portraitPool = list.elements.size();
  EXPECT_EQ(portraitPool % 4, 0u);
  platform->SetHeadlessScreenSize({2340, 1080});
  render->SetTargetSize(2340, 1080);
  engine::Device::SetScreenSize({2340, 1080});
  Run(0.1f);
  EXPECT_TRUE(list.isLandscape);
  EXPECT_EQ(list.columnCount, 6);
  EXPECT_EQ(list.lastColumnCount, 6);
  const engine::Rect view = list.scrollRect->GetComponent<engine::RectTransform>()->rect();
  const engine::Vec2 tile = engine::RectOf(list.levelElementTemplate->sceneObject()).sizeDelta;
  const int k = std::max(int(std::ceil(view.width / tile.x)), int(std::ceil(view.height / tile.y)));
  EXPECT_EQ(list.elements.size(), size_t((k + 2) * 6));
  // Every element is bound and placed on the six-column grid: level 7 opens the second row.
  auto* seventh = List().ElementShowing(6);
  ASSERT_NE(seventh, nullptr);
  const engine::Vec2 at = engine::RectOf(seventh->sceneObject()).anchoredPosition;
  EXPECT_FLOAT_EQ(at.x, (0 - 2.5f) * (tile.x + list.spacing.x));
  EXPECT_FLOAT_EQ(at.y, -(list.borderTopBot.x + (tile.y + list.spacing.y) + tile.y / 2));
  CheckBound(0);
  // Rows of six: 40 levels make 7.
  EXPECT_FLOAT_EQ(list.content->sizeDelta.y, tile.y * 7 + list.spacing.y * 6 + list.borderTopBot.x + list.borderTopBot.y);
}

TEST_F(LevelSelectTest, ADragMovesTheListAndAFlingCarriesItOn) {
  levelCount = 90;
  Boot(0);
  OpenFromMain();
  ContinuousScroll& list = List();
  const float before = list.content->anchoredPosition.y;
  // A quick upward swipe in the middle of the view, released while moving.
  Script("press 0.5 0.35\nwait 1f\nmove 0.5 0.4\nwait 1f\nmove 0.5 0.45\nwait 1f\nmove 0.5 0.5\nwait 1f\nmove 0.5 0.55\nrelease\n");
  const float atRelease = list.content->anchoredPosition.y;
  EXPECT_GT(atRelease, before + 100) << "the drag moved the content up";
  Run(0.3f);
  const float later = list.content->anchoredPosition.y;
  EXPECT_GT(later, atRelease + 20) << "the fling keeps it moving";
  Run(6.0f);
  EXPECT_EQ(list.scrollRect->velocity(), engine::Vec2(0)) << "and it comes to rest";
  EXPECT_EQ(Panel(), "LevelSelect") << "a drag starts no level";
  CheckBound(0);
}

TEST_F(LevelSelectTest, AnUnlockedLevelStartsAndALockedOneDoesNothing) {
  Boot(0);
  Progress(2);  // levels 0 and 1 won, 2 reached, 3 on locked
  OpenFromMain();
  // Locked: no click, no start, no sound.
  auto* locked = static_cast<UI_LevelElement*>(List().ElementShowing(4));
  ASSERT_NE(locked, nullptr);
  ASSERT_TRUE(locked->IsLocked());
  Tap("LevelSelect/Scroll/Content/LevelButton_5/Tile");
  EXPECT_EQ(Panel(), "LevelSelect");
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 0);
  // Unlocked: the level starts at once, the loop count cleared.
  PlayerData::SetLevelLoopsCount(2);
  Tap("LevelSelect/Scroll/Content/LevelButton_2/Tile");
  EXPECT_EQ(Panel(), "Ingame");
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 1);
  EXPECT_EQ(PlayerData::LevelLoopsCount(), 0);
  ASSERT_TRUE(controller().GetLevel());
  EXPECT_EQ(controller().GetLevel()->sceneObject().name(), "S1 (Clone)");
  EXPECT_EQ(engine::Time::timeScale(), 1);
  EXPECT_EQ(PlayerData::LevelState(), LevelState::Playing);
}

TEST_F(LevelSelectTest, WithLocksSwitchedOffEveryLevelCanBeChosen) {
  Boot(0);
  UI_LevelElement::unlockAllLevels = true;
  OpenFromMain();
  auto* last = static_cast<UI_LevelElement*>(List().ElementShowing(6));
  ASSERT_NE(last, nullptr);
  EXPECT_FALSE(last->IsLocked());
  Tap("LevelSelect/Scroll/Content/LevelButton_7/Tile");
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 6);
  UI_LevelElement::unlockAllLevels = false;
}

TEST_F(LevelSelectTest, InTheBossFunnelEachButtonIsAGroupOfFive) {
  bossFunnel = true;
  levelCount = 15;
  Boot(0);
  for (int i = 0; i < 10; ++i) PlayerData::SetStarsInLevel(i, i < 5 ? 3 : 2);  // group 2: 2 x 5 / 5 = 2
  PlayerData::SetUnlockedLevelIdx(10);
  OpenFromMain();
  EXPECT_EQ(Panel_()->ElementCount(), 3);
  auto* group = static_cast<UI_LevelElement*>(List().ElementShowing(1));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->btnText->text, "2");
  EXPECT_EQ(group->StarsShown(), 2);
  EXPECT_EQ(static_cast<UI_LevelElement*>(List().ElementShowing(0))->StarsShown(), 3);
  Tap("LevelSelect/Scroll/Content/LevelButton_3/Tile");
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 10) << "the third button starts level 10";
}

// Every way into level select, by scripted taps: back returns where it came from, a level chosen
// from the pause popup gives the running level up first.
TEST_F(LevelSelectTest, EveryRouteReturnsToTheScreenItCameFrom) {
  Boot(0);
  Progress(3);
  auto abandoned = [] { return SdkSimulator::Get().EventCounts(AnalyticsTarget::Events)["missionAbandoned"]; };
  const int abandonedBefore = abandoned();
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* panel;
    const char* popup;
  };
  const Step steps[] = {
      {"main to level select", [&] { Tap("Main/LevelSelectButton"); }, "LevelSelect", ""},
      {"back to main", [&] { Tap("LevelSelect/TitleBand/BackButton"); }, "Main", ""},
      {"again, the back key", [&] { Tap("Main/LevelSelectButton"); Back(); }, "Main", ""},
      {"start, pause", [&] { Tap("Main/StartButton"); Tap("Ingame/Window/PauseButton"); }, "Ingame", "Pause"},
      {"pause to level select", [&] { Tap("Pause/Window/LevelSelectButton"); }, "LevelSelect", ""},
      {"back to pause", [&] { Tap("LevelSelect/TitleBand/BackButton"); }, "", "Pause"},
      {"resume", [&] { Tap("Pause/Window/ResumeButton"); }, "Ingame", ""},
      {"win", [&] { Kill(); Run(3.5f); }, "", "Victory"},
      {"victory to level select", [&] { Tap("Victory/Window/TitleBand/LevelSelectButton"); }, "LevelSelect", ""},
      {"back to victory", [&] { Tap("LevelSelect/TitleBand/BackButton"); }, "", "Victory"},
      {"victory, choose level 3", [&] {
         Tap("Victory/Window/TitleBand/LevelSelectButton");
         Tap("LevelSelect/Scroll/Content/LevelButton_3/Tile");
       }, "Ingame", ""},
      {"pause, choose level 1", [&] {
         Tap("Ingame/Window/PauseButton");
         Tap("Pause/Window/LevelSelectButton");
         Tap("LevelSelect/Scroll/Content/LevelButton_1/Tile");
       }, "Ingame", ""},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(Panel(), s.panel) << s.what;
    EXPECT_EQ(Popup(), s.popup) << s.what;
    EXPECT_EQ(CanvasController::AnimationCount(), 0) << s.what;
    if (HasFailure()) break;
  }
  EXPECT_EQ(abandoned() - abandonedBefore, 1) << "only the level left from the pause popup is given up";
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 0);
  EXPECT_EQ(engine::Time::timeScale(), 1) << "the chosen level runs";
}

}  // namespace
}  // namespace trickshot::ui_tests
