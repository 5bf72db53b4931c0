#include "app/soak.h"

#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "src/game/game_manager.h"
#include "src/game/level_assets.h"
#include "src/game/player_data.h"
#include "src/player/scripted_aim.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/ui_victory.h"

#include <fstream>

namespace trickshot {

std::filesystem::path Soak::DefaultSolutions() {
  const std::filesystem::path assets = engine::AssetStore::FindSourceAssets();
  return assets.empty() ? std::filesystem::path() : assets.parent_path() / "tests" / "src" / "levels" / "solutions";
}

int64_t Soak::ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
  return 0;
}

bool Soak::Fail(std::string why) {
  failure_ = std::move(why);
  engine::Log::Error("Soak: {}", failure_);
  return false;
}

bool Soak::StartLevel(engine::PlatformSystem& platform, int64_t frame) {
  const int index = PlayerData::SelectedLevelIdx();
  levelFile_ = LevelAssets::GetLevelFile(index);
  levelStart_ = frame;
  clickedNext_ = false;
  const std::filesystem::path script = solutions_ / (std::filesystem::path(levelFile_).filename().string() + ".txt");
  engine::InputScript parsed;
  std::string error;
  if (levelFile_.empty()) return Fail(fmt::format("level {} of funnel {} names no file", index, LevelAssets::FunnelToUse()));
  if (!engine::LoadInputScript(script, parsed, error)) return Fail(fmt::format("{} has no solution: {}", levelFile_, error));
  auto player = std::make_unique<engine::ScriptedInputPlayer>(std::move(parsed));
  player->SetAimMapper(MakeScriptedAimMapper());
  platform.SetScript(std::move(player));
  if (memoryStartKiB_ == 0) memoryStartKiB_ = ResidentKiB();
  engine::Log::Info("Soak: level {} of {}: {} (memory {} KiB)", won_ + 1, levels_, levelFile_, ResidentKiB());
  return true;
}

bool Soak::AfterFrame(engine::PlatformSystem& platform, int64_t frame) {
  if (failed()) return false;
  const GameController* controller = GameManager::CurrentGameController();
  if (controller && controller != current_ && controller->GetLevel()) {
    current_ = controller;
    if (!StartLevel(platform, frame)) return false;
  }
  if (!current_) return frame < kFramesPerLevel || Fail("no level was started");
  if (PlayerData::LevelState() == PlayerData::LevelStateEnum::Lost)
    return Fail(fmt::format("{} was lost (win {} of {})", levelFile_, won_ + 1, levels_));
  if (frame - levelStart_ > kFramesPerLevel)
    return Fail(fmt::format("{} was not won within {} frames", levelFile_, kFramesPerLevel));
  // The victory screen shows once the win is saved; its button goes on, as a player's tap does.
  UI_Victory* victory = CanvasController::GetPopup<UI_Victory>();
  if (clickedNext_ || PlayerData::LevelState() != PlayerData::LevelStateEnum::Won || !victory ||
      !victory->sceneObject().activeInHierarchy())
    return true;
  clickedNext_ = true;
  if (++won_ == 1) memoryAfterFirstKiB_ = ResidentKiB();
  if (won_ >= levels_) {
    memoryEndKiB_ = ResidentKiB();
    return false;
  }
  // The next level starts as the first one of a run does, without the camera's start zoom: the
  // solutions are written for a still camera (a scripted aim is mapped through the camera one
  // frame before the game reads it, and a zooming camera moves it between the two).
  if (GameManager* manager = GameManager::Existing()) manager->didCloseMenu = false;
  victory->OnClickedNextLevel();
  return true;
}

nlohmann::json Soak::Report() const {
  return {{"levels", levels_},
          {"won", won_},
          {"memoryStartKiB", memoryStartKiB_},
          {"memoryAfterFirstWinKiB", memoryAfterFirstKiB_},
          {"memoryEndKiB", memoryEndKiB_},
          {"failure", failure_.empty() ? nlohmann::json(nullptr) : nlohmann::json(failure_)}};
}

}  // namespace trickshot
