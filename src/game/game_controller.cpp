/*
 * Runs one level from build to result. Building makes a copy of the level, finds its player and
 * counts its targets; StartLevel then empties the watch lists and begins play. Shots and hits
 * change the counters, and TargetHit picks one of two win routines when the last target falls.
 * Update looks for a loss, but only after the bullet has stopped and no bomb burns, and running
 * out of bullets counts only once the watched bodies rest. Both sides share the PlayerData level
 * state: the routines give up on Lost, and Update does nothing after Won.
 */
#include "src/game/game_controller.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/data/instantiate.h"
#include "engine/physics/joint.h"
#include "src/game/game_manager.h"
#include "src/game/game_settings.h"
#include "src/game/level_assets.h"
#include "src/game/player_data_util.h"
#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "src/characters/attractor_controller.h"
#include "src/objects/bomb.h"
#include "src/player/player_controller.h"
#include "src/replay/replay_manager.h"
#include "src/services/mission_events.h"
#include "src/services/nim_wrapper.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/ui_ingame.h"

#include <algorithm>
#include <cmath>

namespace trickshot {

using LevelState = PlayerData::LevelStateEnum;

void GameController::LoadLevel() {
  AttractorController::StopAllLoopingSounds();
  ReplayManager::ResetReplayData();
  PlayerData::hostageWasHit = false;
  Level* level = nullptr;
  if (Level* source = LevelAssets::GetLevel(PlayerData::SelectedLevelIdx()))
    level = engine::Instantiate(*source, &transform(), false);
  // Stored even when null, so after a failed build the handle points to no earlier level and the
  // bullet counts read 0.
  currentLevel = level;
  if (!level) {
    engine::Log::Error("Level {} could not be built", PlayerData::SelectedLevelIdx());
    return;
  }
  level->UpdatePreview();
  level->CheckBullets();
  level->currentAmountOfBullets = level->totalBulletCount;
  // Must precede SetTheme below, which goes through the handle stored here.
  FindPlayer();
  UpdateTargetAmount();
  if (UI_Ingame* hud = CanvasController::GetPanel<UI_Ingame>()) hud->SetUIBulletColors();
  if (PlayerController* player = playerController.get()) player->SetTheme();
  if (GameManager* manager = GameManager::Instance())
    if (CameraFollow3D* follow = manager->GetMainCameraFollow()) follow->UpdateCameraDistance(level->CameraDistance());
  SoundManager::PlayMusic(level->isBossLevel ? MusicNames::BossTrack : MusicNames::MainTrack, ClipCycleMode::Random);
  bulletIndex = 0;
}

void GameController::ResetLevel() {
  // Destruction waits for the end of the frame, so the old copy still exists while LoadLevel
  // builds the new one. FindPlayer searches under currentLevel first and so prefers the new player
  // to the old.
  if (Level* level = currentLevel.get()) engine::Destroy(&level->sceneObject());
  currentLevel.Reset();
  LoadLevel();
}

// Repeats the preparation half of LoadLevel on a level that already exists. It builds nothing,
// starts no music and leaves looping sounds and replay data alone; a change to the setup steps in
// one method usually belongs in the other too.
Level* GameController::LoadCurrentLevelEdior() {
  PlayerData::hostageWasHit = false;
  Level* level = currentLevel.get();
  if (!level) return nullptr;
  level->UpdatePreview();
  level->CheckBullets();
  level->currentAmountOfBullets = level->totalBulletCount;
  FindPlayer();
  UpdateTargetAmount();
  if (UI_Ingame* hud = CanvasController::GetPanel<UI_Ingame>()) hud->SetUIBulletColors();
  if (PlayerController* player = playerController.get()) player->SetTheme();
  if (GameManager* manager = GameManager::Instance())
    if (CameraFollow3D* follow = manager->GetMainCameraFollow()) follow->UpdateCameraDistance(level->CameraDistance());
  bulletIndex = 0;
  return level;
}

// Rebuilds the list and the count from scratch. Every character is listed, because
// OutlineCharacters needs them all, but only those of type Target are counted, whether or not they
// have been hit.
void GameController::UpdateTargetAmount() {
  characters.clear();
  amountOfTargets = 0;
  if (!currentLevel) return;
  for (Character* c : currentLevel->sceneObject().GetComponentsInChildren<Character>()) {
    characters.push_back(c);
    if (c->characterType == Character::CharacterTypeEnum::Target) ++amountOfTargets;
  }
}

PlayerController* GameController::FindPlayer() {
  PlayerController* player = nullptr;
  if (Level* level = currentLevel.get()) player = level->sceneObject().GetComponentInChildren<PlayerController>();
  if (!player) player = engine::FindObjectOfType<PlayerController>();
  playerController = player;
  return player;
}

// Works on the list made by UpdateTargetAmount: a character missing from that list is not touched,
// and an empty argument removes every outline.
void GameController::OutlineCharacters(const std::vector<Character*>& aCharacters) {
  for (auto& h : characters) {
    Character* c = h.get();
    if (!c) continue;
    if (std::find(aCharacters.begin(), aCharacters.end(), c) != aCharacters.end()) c->DoOutline();
    else c->RemoveOutline();
  }
}

void GameController::StartLevel() {
  SendMissionEvent::MissionStarted();
  PlayerData::SetLevelState(LevelState::Playing);
  engine::Time::SetTimeScale(1);
  // Bodies, bombs and rest samples left from before the start must go, or they could hold back the
  // loss decision or be compared with outdated positions.
  activeRigidbodies.clear();
  activeRigidbodies2D.clear();
  burningBombs.clear();
  restSamples_.clear();
  if (!playerController) FindPlayer();
  if (PlayerController* player = playerController.get()) {
    player->StartShootDelay();
    player->SetTheme();
  }
  SoundManager::PlaySound(SoundNames::StartLevel);
  if (currentLevel && currentLevel->isBossLevel) SoundManager::PlaySound(SoundNames::BossLaugh);
}

void GameController::BulletShoot() {
  if (Level* level = currentLevel.get()) {
    level->currentAmountOfBullets -= 1;
    // With three bullet types the index goes 0, 1, 2 and then stays at 2. The inner max keeps it
    // at 0 when the list is empty, where size - 1 would be -1.
    bulletIndex = std::min(bulletIndex + 1, std::max(0, int(level->bulletTypes.size()) - 1));
    if (level->currentAmountOfBullets <= 0)
      if (PlayerController* player = playerController.get()) player->canShoot = false;
  }
  PlayerData::OnValueWasChanged();
}

void GameController::TargetHit(const engine::Vec3& targetPosition, const engine::Vec3& extents) {
  // Once the slow-motion route below has changed the state, further hits are ignored and cannot
  // start that win again.
  if (PlayerData::LevelState() != LevelState::Playing) return;
  amountOfTargets -= 1;
  if (amountOfTargets > 0) return;
  Level* level = currentLevel.get();
  // Ordinary levels of the boss funnel skip the replay and slow motion; the state stays Playing
  // while DelayedWin counts down.
  if (LevelAssets::IsBossLevels() && level && !level->isBossLevel) {
    StartRoutine(DelayedWin());
    return;
  }
  prevLevelBoss = level && level->isBossLevel;
  engine::Log::Detail("NO MORE TARGETS BUT WATIING");
  ReplayManager::StartRecordingReplay();
  PlayerData::SetLevelState(LevelState::IsInSlowMotion);
  StartRoutine(WaitForAndDoSlowMotion(targetPosition, extents));
}

void GameController::HostageHit() {
  PlayerData::hostageWasHit = true;
  if (PlayerController* player = playerController.get()) player->canShoot = false;
}

void GameController::PauseGame() {
  if (PlayerController* player = playerController.get()) player->canShoot = false;
  engine::Time::SetTimeScale(0);
}

void GameController::ResumeGame() {
  if (PlayerController* player = playerController.get()) player->canShoot = true;
  if (UI_Ingame* hud = CanvasController::GetPanel<UI_Ingame>()) hud->ShowWindow();
}

void GameController::AddActiveRigidbody(engine::Rigidbody* body) {
  if (!body) return;
  for (auto& h : activeRigidbodies)
    if (h.get() == body) return;
  activeRigidbodies.push_back(body);
  // One step number serves the whole list, so a new body postpones the settling check for all of
  // them. A body joining at step count 10 is first judged when the count reaches 11. A body
  // already listed returns above and leaves the number as it was.
  watchJoinStep_ = engine::Time::physicsStepCount();
}

void GameController::AddActiveRigidbody2D(engine::Rigidbody2D* body) {
  if (!body) return;
  for (auto& h : activeRigidbodies2D)
    if (h.get() == body) return;
  activeRigidbodies2D.push_back(body);
}

void GameController::AddBurningBomb(Bomb* bomb) {
  if (!bomb) return;
  for (auto& h : burningBombs)
    if (h.get() == bomb) return;
  burningBombs.push_back(bomb);
}

// Also prunes the list, dropping destroyed bombs and those whose fuse no longer burns, so the
// answer is simply whether something is left.
bool GameController::AnyBombBurning() {
  std::erase_if(burningBombs, [](engine::Handle<Bomb>& h) {
    const Bomb* bomb = h.get();
    return !bomb || !bomb->IsFuseBurning();
  });
  return !burningBombs.empty();
}

// Compares the body with a stored sample at least kTrembleSeconds old. The first call only takes
// the sample, and calls before the time is up return false. A body sampled at time 5 and found
// 0.05 away at time 6 has stayed; one found 0.3 away has not. Either way the new pose becomes the
// next sample.
bool GameController::TremblesInPlace(engine::Rigidbody& body) {
  const double now = engine::Time::time();
  const engine::Vec3 at = body.position();
  const engine::Quat turn = body.rotation();
  auto it = std::find_if(restSamples_.begin(), restSamples_.end(), [&](auto& s) { return s.body.get() == &body; });
  if (it == restSamples_.end()) {
    restSamples_.push_back({&body, at, turn, now});
    return false;
  }
  if (now - it->time < kTrembleSeconds) return false;
  // A body on an axle (a spinner, hinged to the world) is moving while it turns, though it stays
  // in its place. Loose bodies are judged by their place only: a limb jammed against a wall
  // twists back and forth for ever.
  const engine::HingeJoint* axle = body.GetComponent<engine::HingeJoint>();
  // A hinge without a connected body is fixed to the world; one that joins two bodies, as between
  // limbs, does not count as an axle.
  const bool onAxle = axle && !axle->connectedBody;
  const bool stayed = glm::distance(at, it->position) < kTrembleDistance &&
                      (!onAxle || engine::math::Angle(turn, it->rotation) < kTrembleDegrees);
  it->position = at;
  it->rotation = turn;
  it->time = now;
  return stayed;
}

const ColorStyleData* GameController::GetCurrentColorStyleData() {
  if (Level* level = currentLevel.get()) return level->CurrentTheme();
  if (Level* any = engine::FindObjectOfType<Level>()) return any->CurrentTheme();
  // Static, so the returned pointer stays valid after the call when there is no level at all.
  static const ColorStyleData fallback;
  return &fallback;
}

// Waits 0.3 seconds of unscaled time, about 18 frames at 60 frames per second, so slowed or paused
// game time does not stretch it. Lost is tested before the countdown drops, so a defeat in the
// last frame still prevents the win.
engine::Routine GameController::DelayedWin() {
  float countdown = 0.3f;
  while (countdown > 0) {
    co_await engine::NextFrame{};
    if (PlayerData::LevelState() == LevelState::Lost) co_return;
    countdown -= engine::Time::unscaledDeltaTime();
  }
  LevelCompleteStars();
}

// The vectors are taken by value because the routine outlives the TargetHit call that starts it;
// references could dangle after the first wait.
engine::Routine GameController::WaitForAndDoSlowMotion(engine::Vec3 targetPosition, engine::Vec3 extents) {
  co_await engine::WaitRealSeconds{GameSettings::InGame().slowMotionDelayAfterWin};
  if (PlayerData::LevelState() == LevelState::Lost) co_return;  // the defeat route took over
  // A hostage hit in that second loses once nothing of the shot moves any more, even when the
  // shot (a grenade reporting its blast in slowed time) moves on past this second.
  if (PlayerData::hostageWasHit) co_return;
  GameManager* manager = GameManager::Instance();
  if (manager) manager->PreLevelWon(targetPosition, extents);
  // From here on Update returns at once, so it cannot declare a loss during the wait for the
  // victory screen.
  PlayerData::SetLevelState(LevelState::Won);
  ReplayManager::PlayReplay();
  if (PlayerController* player = playerController.get()) player->HideLaser();
  const bool longDelay = manager && manager->delayVictoryScreen;
  co_await engine::WaitRealSeconds{longDelay ? 5.0f : GameSettings::InGame().slowMotionDelayBeforeWinUI};
  ShowLevelCompleteAfterInter();
}

void GameController::ShowLevelCompleteAfterInter() {
  SoundManager::TogglePauseMusic(true);
  AfterInterCall(true);
}

void GameController::AfterInterCall(bool interShown) {
  SoundManager::TogglePauseMusic(false);
  // The rating step postpones its prompt after an interstitial and calls back at once.
  auto stars = [self = engine::Handle<GameController>(this)] {
    if (GameController* c = self.get()) c->LevelCompleteStars();
  };
  // The level number passed on counts from 1, so index 0 is given as 1. Without the service the
  // stars step runs directly, or the level would never complete.
  if (NimWrapper* services = NimWrapper::Instance())
    services->ShowRateUs(PlayerData::SelectedLevelIdx() + 1, stars, interShown);
  else
    stars();
}

int GameController::GetAmountOfStars() const {
  const Level* level = currentLevel.get();
  if (!level) return 1;
  // With 5 bullets in total and 1 left, 4 were used. If the three-star count is 3 and the
  // multiplier 1.5, the two-star limit is 4.5 rounded up to 5, so this run earns two stars.
  const int used = level->totalBulletCount - level->currentAmountOfBullets;
  const int three = level->amountOfBullets3Stars;
  if (used <= three) return 3;
  const int two = int(std::ceil(GameSettings::InGame().TwoStarsMultiplier * float(three)));
  return used <= two ? 2 : 1;
}

void GameController::LevelCompleteStars() {
  // The stars and the progress advance of the win are saved whole or not at all.
  auto together = PlayerDataUtil::SaveTogether();
  if (PlayerData::LevelLoopsCount() <= 0) {
    const int stars = GetAmountOfStars();
    const int index = PlayerData::SelectedLevelIdx();
    // The stored stars only go up: a run worth 1 leaves a stored 3 as it is.
    if (PlayerData::GetStarsInLevel(index) < stars) PlayerData::SetStarsInLevel(index, stars);
    engine::Log::Detail("SelectedLevelIndex: {} amountOfStars: {}", index, stars);
    if (LevelAssets::IsBossLevels()) PlayerData::SetCurrentTotalStars(PlayerData::currentTotalStars() + stars);
  }
  if (GameManager* manager = GameManager::Instance()) manager->LevelComplete(false);
}

void GameController::LevelCompleteWithSkip() {
  auto together = PlayerDataUtil::SaveTogether();
  if (PlayerData::LevelLoopsCount() <= 0) PlayerData::SetStarsInLevel(PlayerData::SelectedLevelIdx(), 3);
  if (LevelAssets::IsBossLevels()) PlayerData::SetCurrentTotalStars(PlayerData::currentTotalStars() + 3);
  isLevelSkipped = true;
  if (GameManager* manager = GameManager::Instance()) manager->LevelComplete(true);
}

void GameController::SetRVSuccessStars() {
  auto together = PlayerDataUtil::SaveTogether();
  // Counts from the level before the selected one, so the selection must already have moved on. In
  // the boss funnel up to five levels get three stars: with index 5 selected these are 4 down to
  // 0, and with index 3 selected 2 down to 0, negative indices being skipped.
  const int won = PlayerData::SelectedLevelIdx() - 1;
  if (LevelAssets::IsBossLevels()) {
    for (int i = won; i >= won - 4; --i)
      if (i >= 0) PlayerData::SetStarsInLevel(i, 3);
  } else if (PlayerData::LevelLoopsCount() <= 0) {
    PlayerData::SetStarsInLevel(won, 3);
  }
}

void GameController::AddExtraBulletsAfterRV(int bullets) {
  // Bullets and state go together: Playing lets Update judge the level again, and with targets
  // left and still no bullets it could end the game once more.
  if (Level* level = currentLevel.get()) level->currentAmountOfBullets += bullets;
  CanvasController::ClosePopup(Popups::GameOver);
  CanvasController::Open(Panels::Ingame);
  PlayerData::SetLevelState(LevelState::Playing);
  engine::Time::SetTimeScale(1);
  if (PlayerController* player = playerController.get()) player->canShoot = true;
}

int GameController::bulletMaxCount() const { return currentLevel ? currentLevel->totalBulletCount : 0; }
int GameController::bulletCurrentCount() const { return currentLevel ? currentLevel->currentAmountOfBullets : 0; }
int GameController::AmountOfBullets3Stars() const { return currentLevel ? currentLevel->amountOfBullets3Stars : 0; }
BulletType GameController::CurrentBulletType() const {
  const Level* level = currentLevel.get();
  if (!level || level->bulletTypes.empty()) return BulletType::Bullet;
  // The clamp keeps the read inside the list should it be shorter than bulletIndex expects: index
  // 2 in a list of two reads entry 1.
  return level->bulletTypes[size_t(std::clamp(bulletIndex, 0, int(level->bulletTypes.size()) - 1))];
}

void GameController::Update() {
  const LevelState state = PlayerData::LevelState();
  // This is the only stop for repeated decisions, so GameOver has to move the state on or it would
  // be called again on the next frame.
  if (state != LevelState::Playing && state != LevelState::IsInSlowMotion) return;
  if (PlayerController* player = playerController.get(); player && player->IsBulletMoving()) return;
  if (AnyBombBurning()) return;
  // A hit hostage loses regardless of bullets, targets or bodies still moving, but the bullet and
  // bomb checks above still delay it.
  if (PlayerData::hostageWasHit) {
    if (GameManager* manager = GameManager::Instance()) manager->GameOver();
  } else if (bulletCurrentCount() <= 0 && amountOfTargets >= 1) {
    // Both limits are compared with squared values, so a minSpeed of 0.04 means a speed of 0.2. A
    // body leaves the list only when its speed and its spin are both below their limits.
    const float minSpeed = GameSettings::InGame().minimumLoseVelocity;
    const float minSpin = GameSettings::InGame().minimumLoseAngularVelocity;
    const bool settledOnce = engine::Time::physicsStepCount() > watchJoinStep_;
    std::erase_if(activeRigidbodies, [&](engine::Handle<engine::Rigidbody>& h) {
      engine::Rigidbody* body = h.get();
      if (!body) return true;  // destroyed bodies move no more
      // Comes before the sleep and speed tests, because a body just pushed may still look at rest
      // until the next physics step applies the push.
      if (!settledOnce) return false;
      if (body->IsSleeping()) return true;
      // A body that fell out of the level (a limb thrown past the walls) would fall for ever, and
      // one that trembles in place (a limb pressed against a wall) would never slow down.
      if (body->position().y < GameSettings::InGame().deactivateAtYPos) return true;
      if (TremblesInPlace(*body)) return true;
      return engine::math::SqrMagnitude(body->velocity()) < minSpeed &&
             engine::math::SqrMagnitude(body->angularVelocity()) < minSpin;
    });
    // Flat angular velocities are degrees/s; the threshold is for radians/s squared.
    const float degreesPerRadian = engine::math::kRad2Deg;
    std::erase_if(activeRigidbodies2D, [&](engine::Handle<engine::Rigidbody2D>& h) {
      engine::Rigidbody2D* body = h.get();
      if (!body || body->IsSleeping()) return true;
      const engine::Vec2 v = body->velocity();
      // About 57.3 degrees per second becomes 1 radian per second, whose square is then compared
      // with minSpin.
      const float spin = body->angularVelocity() / degreesPerRadian;
      return glm::dot(v, v) < minSpeed && spin * spin < minSpin;
    });
    // The lists were pruned just above, so the loss can come in the same frame in which the last
    // body settles, or at once if nothing was ever set in motion.
    if (activeRigidbodies.empty() && activeRigidbodies2D.empty())
      if (GameManager* manager = GameManager::Instance()) manager->GameOver();
  }
  // Also reached during ordinary play with nothing in motion, so StopRecordingReplay is called
  // repeatedly and not just after a recording has begun.
  if (activeRigidbodies.empty() && activeRigidbodies2D.empty()) ReplayManager::StopRecordingReplay();
}

}  // namespace trickshot
