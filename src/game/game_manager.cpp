/*
 * Boots the shared data and services once, then carries the player from level to level. A route
 * usually sets isReplay or the stored level index, calls LoadLevel, which replaces the controller
 * and resets the cameras, and then StartLevel, which opens the in-game panel and sets the
 * controller going. A level ends through GameOver or LevelComplete, and the latter moves the
 * stored index on before the next load can happen. The view is shared by two cameras: PreLevelWon
 * switches to the slow-motion one and LoadLevel switches back. Scene objects are held through
 * handles that may be empty, hence the many null checks.
 */
#include "src/game/game_manager.h"

#include "src/characters/attractor_controller.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/data/instantiate.h"
#include "engine/data/prefab.h"
#include "engine/data/asset_store.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics2d/physics2d_system.h"
#include "engine/platform/input.h"
#include "engine/render/render_system.h"
#include "src/foundation/fps_average.h"
#include "src/foundation/helper_routines.h"
#include "src/foundation/object_pool.h"
#include "src/game/color_styles.h"
#include "src/game/game_settings.h"
#include "src/game/layer_manager.h"
#include "src/game/level_assets.h"
#include "src/game/player_data_util.h"
#include "src/objects/base_object.h"
#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "src/replay/replay_manager.h"
#include "src/game/session_count_tracker.h"
#include "src/services/mission_events.h"
#include "src/services/nim_wrapper.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/localization.h"
#include "src/ui/ui_fade_out.h"
#include "src/ui/ui_ingame.h"
#include "src/ui/ui_victory.h"

namespace trickshot {

using LevelState = PlayerData::LevelStateEnum;

// The order counts. The settings are initialised before gravity and cameras read them, the screens
// are built before a panel is opened, and the cameras exist before LoadLevel resets them. The
// first level is loaded but not started, so it stands behind the main menu until a route such as
// StartLevelMenu starts it.
void GameManager::Awake() {
  GameManagerBase<GameManager>::Awake();
  // Nothing below may run for a duplicate: gravity would be multiplied a second time and the
  // frame-rate events would be subscribed twice.
  if (IsDestroyed()) return;  // a duplicate: the first manager stays
  // The publisher services come up first (on a phone the boot scene starts them before this scene).
  if (!NimWrapper::Existing()) {
    NimWrapper* services = NimWrapper::Instance();
    if (services) services->sceneObject().EnsureComponent<SessionCountTracker>();
  }
  // The start-up writes (stored progress brought into range, owned flags, sound switches) are
  // saved together.
  auto together = PlayerDataUtil::SaveTogether();
  // Comes before the LoadLevel further down, so the selected index has been brought into the
  // catalogue's range by the time a level is loaded from it.
  PlayerData::BringIntoRange(LevelAssets::GetAmountOfLevels());
  // The data singletons, in this order; their accessors already ran Init once, so this is the second.
  if (Localization* l = Localization::Instance()) l->Init();
  if (GameSettings* s = GameSettings::Instance()) s->Init();
  if (CurveManager* c = CurveManager::Instance()) c->Init();
  if (LevelAssets* l = LevelAssets::Instance()) l->Init();
  if (LayerManager* l = LayerManager::Instance()) l->Init();
  if (PhysicsLayers* p = PhysicsLayers::Instance()) p->ApplyToPhysics();
  // A function instead of a number: the duration is looked up in the settings at each call, so a
  // changed setting counts from the next transition on.
  SoundManager::lowpassTransitionDuration = [] { return GameSettings::Sound().lowpassTransitionDuration; };
  if (ReplayManager* replay = ReplayManager::Instance()) replay->Init();
  if (FPSAverage* fps = FPSAverage::Instance()) {
    fps->thresholds = {GameSettings::CameraFocus().averageOverFrames, GameSettings::CameraFocus().minimumFPS,
                       GameSettings::CameraFocus().averagesBeforeChanging};
    fps->Init();
  }
  // The events are static and can outlive this object, and the lambdas hold a bare `this`. The ids
  // are kept so that OnDestroy can unsubscribe; a subscription left behind would call into a
  // destroyed manager.
  lowFpsSubscription_ = FPSAverage::OnLowFPS.Subscribe([this] { OnLowFPS(); });
  highFpsSubscription_ = FPSAverage::OnHighFPS.Subscribe([this] { OnHighFPS(); });
  if (engine::Engine* e = engine::Engine::CurrentOrNull()) e->targetFrameRate = 60;
  PlayerData::UnlockedWeapon(BulletTypeName(BulletType::Bullet));
  if (!LevelAssets::HasSoundAndMusic()) {
    PlayerData::SetSoundEnabled(false);
    PlayerData::SetMusicEnabled(false);
  }
  // Scales the current gravity instead of setting a fixed one. With a multiplier of 2, a pull of
  // 9.81 becomes 19.62, and a second pass would make it 39.24, so this must run once per start.
  if (engine::Physics::System())
    engine::Physics::SetGravity(engine::Physics::gravity() * GameSettings::Physics().gravityMultipler);
  // The flat world falls as the 3D one does.
  if (engine::Physics2D::System())
    engine::Physics2D::SetGravity(engine::Physics2D::gravity() * GameSettings::Physics().gravityMultipler);
  engine::Input::state().SetMultiTouchEnabled(false);
  CanvasController::Instance();  // builds the screens
  CanvasController::Open(Panels::Main);
  EnsureCameras();
  if (engine::Camera* cam = mainCamera.get()) {
    cam->transform().SetPosition(GameSettings::CameraFocus().cameraPosition);
    cam->transform().SetEulerAngles(GameSettings::CameraFocus().cameraRotation);
  }
  useNewAimControlls = GameSettings::Player().useNewAimControlls;
  isReplay = false;
  LoadLevel();
  // The distance belongs to the level, so it can be read only after LoadLevel has given the
  // controller one. Without a level the camera keeps the distance it has.
  if (gameController && gameController->GetLevel())
    GetMainCameraFollow()->UpdateCameraDistance(gameController->GetLevel()->CameraDistance());
  // Fetching the curve this late is enough: the LoadLevel above found didCloseMenu still false and
  // scheduled no zoom, so DoZoomOutCamera has not evaluated the curve yet.
  zoomInCurve = CurveManager::GetCurve("OutQuad");
}

void GameManager::Start() {
  SoundManager::SetSnapshot(MixerState::LowPass);
  // The track is chosen when the wait ends, not when the routine starts, so it fits whichever
  // level is loaded by then.
  StartRoutine(HelperRoutines::WaitFor(0.001f, [] {
    SoundManager::PlayMusic(IsPlayingBossLevel() ? MusicNames::BossTrack : MusicNames::MainTrack, ClipCycleMode::Random);
  }));
}

void GameManager::Update() {
  // The mixer follows the game: no music over the victory popup, low-passed while paused or in
  // slow motion, clear at full speed.
  if (engine::Time::time() <= 0.1) return;
  // Not reached in the first tenth of a second, so the low-pass snapshot from Start holds that
  // long. The popup object can exist without being shown, which is why both its enabled flag and
  // its place in the active hierarchy are tested.
  UI_Victory* victory = CanvasController::GetPopup<UI_Victory>();
  if (victory && victory->enabled() && victory->sceneObject().activeInHierarchy()) {
    SoundManager::SetSnapshot(MixerState::MuteMusic);
    return;
  }
  // The limit sits just below 1 so that rounding at full speed does not count as slow motion: 0
  // and 0.3 give LowPass, 1 gives Default.
  SoundManager::SetSnapshot(engine::Time::timeScale() < 0.999f ? MixerState::LowPass : MixerState::Default);
}

void GameManager::OnDestroy() {
  FPSAverage::OnLowFPS.Unsubscribe(lowFpsSubscription_);
  FPSAverage::OnHighFPS.Unsubscribe(highFpsSubscription_);
}

// These strings let the methods be called by name. ZoomOutCamera invokes "DoZoomOutCamera" and
// StopZoomOutRoutine cancels it by the same text, so a name changed here must be changed there
// too.
void GameManager::DeclareMethods(engine::MethodTable& m) {
  m.Add("DoZoomOutCamera", [this] { DoZoomOutCamera(); });
  m.Add("NextLevel", [this] { NextLevel(); });
  m.Add("RestartLevel", [this] { RestartLevel(); });
  m.Add("ReplayLevelVictory", [this] { ReplayLevelVictory(); });
  m.Add("BackToMain", [this] { BackToMain(); });
  m.Add("StartLevelMenu", [this] { StartLevelMenu(); });
  m.Add("ReplayLevelIngame", [this] { ReplayLevelIngame(); });
}

// May be called again at any time: cameras that exist are kept and only missing ones are made.
// GetMainCameraFollow relies on this to get its follower back when the handle is empty.
void GameManager::EnsureCameras() {
  // The main scene brings the cameras; a bare scene (tests, tools) gets its own.
  if (!mainCamera) mainCamera = engine::Camera::main();
  if (!mainCamera) {
    engine::SceneObject* o = engine::CreateObject("Main Camera", &transform());
    o->SetTag("MainCamera");
    mainCamera = o->AddComponent<engine::Camera>();
  }
  if (!slowMotionCamera) {
    engine::SceneObject* o = engine::CreateObject("SlowMotion Camera", &transform());
    slowMotionCamera = o->AddComponent<engine::Camera>();
    // Off until PreLevelWon needs it; otherwise two cameras would draw the level at once.
    slowMotionCamera->SetEnabled(false);
  }
  cameraFollow = mainCamera->sceneObject().EnsureComponent<CameraFollow3D>();
  cameraFollowSlowMotion = slowMotionCamera->sceneObject().EnsureComponent<CameraFollow3D>();
  EnsureConfetti();
}

// Builds the confetti camera, the two side anchors and their emitters. The camera handle doubles
// as the "already built" mark, so repeated calls from EnsureCameras do not add a second set.
void GameManager::EnsureConfetti() {
  if (uiParticlesCamera) return;
  const int uiLayer = LayerManager::Instance() ? LayerManager::Instance()->uiLayer : 5;
  // The level cameras leave the confetti's layer to the confetti camera.
  if (mainCamera) mainCamera->cullingMask &= ~(1u << uiLayer);
  if (slowMotionCamera) slowMotionCamera->cullingMask &= ~(1u << uiLayer);
  // Far below the levels, looking along +z: it draws only the confetti's layer.
  engine::SceneObject* camera = engine::CreateObject("UI Particles Camera", &transform());
  camera->transform().SetPosition({0, -200, 0});
  uiParticlesCamera = camera->AddComponent<engine::Camera>();
  // A mask with a single bit: for layer 5 it is 1 << 5 = 32, the same bit that was just cleared in
  // the level cameras.
  uiParticlesCamera->cullingMask = 1u << uiLayer;
  // Clearing depth alone keeps the picture already drawn, so the paper lies over the game instead
  // of replacing it with a background.
  uiParticlesCamera->clearFlags = engine::CameraClear::DepthOnly;
  uiParticlesCamera->drawOverUI = true;
  uiParticlesCamera->SetEnabled(false);
  engine::AssetStore* store = engine::AssetStore::CurrentOrNull();
  // With no store or no such asset the anchors are still made, but confettiParticles stays empty
  // and the later loops over it do nothing.
  std::shared_ptr<engine::Prefab> confetti = store ? store->Load<engine::Prefab>("Effects/Confetti") : nullptr;
  // Makes one anchor with its own copy of the effect. The two calls below pass yaws of 45 and -45,
  // which mirror each other.
  auto side = [&](const char* name, float yaw) {
    engine::SceneObject* anchor = engine::CreateObject(name, &transform());
    // Thrown inwards across the screen and a little up.
    anchor->transform().SetEulerAngles({-90, yaw, 0});
    if (confetti && confetti->root()) {
      engine::SceneObject* copy = engine::Instantiate(*confetti->root(), &anchor->transform(), false);
      // The copy sits exactly on its anchor, so PlaceParticleParents only has to move the anchors.
      copy->transform().SetLocalPosition(engine::Vec3(0));
      // A camera's mask is tested against each object's own layer, so the children must change
      // layer along with the root. The visitor hands out const references; the cast is sound
      // because these objects are the non-const copy made just above.
      copy->VisitSubtree(true, [&](const engine::SceneObject& o) {
        const_cast<engine::SceneObject&>(o).SetLayer(uiLayer);
        return true;
      });
      // Keeps the emitters silent until PlayConfetti: they do not start on their own, and whatever
      // the copy may already have emitted is cleared.
      for (engine::ParticleSystem* ps : copy->GetComponentsInChildren<engine::ParticleSystem>(true)) {
        ps->main.playOnAwake = false;
        ps->Stop(false, engine::StopBehavior::StopEmittingAndClear);
        confettiParticles.push_back(ps);
      }
      // When the first emitter of a side has run its course, all confetti stops.
      if (auto* first = copy->GetComponent<engine::ParticleSystem>())
        first->onStopped = [self = engine::Handle<GameManager>(this)](engine::ParticleSystem&) {
          // The confetti's end is routine, not a problem: a trace line (text kept for the log readers).
          engine::Log::Detail("STOP!!!");
          // The emitter may stop after the manager is gone, for instance while the scene is torn
          // down. The handle then yields null and nothing happens.
          if (GameManager* m = self.get()) m->StopConfetti();
        };
    }
    return anchor;
  };
  particlesLeftSide = side("ParticlesLeftSide", 45);
  particlesRightSide = side("ParticlesRightSide", -45);
  if (!confetti) engine::Log::Warning("No confetti effect found; the victory has none");
}

// Viewport coordinates run from 0 to 1 across the screen, so x = 0 is the left edge and x = 1 the
// right one at any aspect ratio. Without a confetti camera the result is the origin.
engine::Vec3 GameManager::GetScreenEdgePos(const engine::Vec2& viewportPoint) const {
  const engine::Camera* camera = uiParticlesCamera.get();
  if (!camera) return engine::Vec3(0);
  const engine::Transform& t = camera->transform();
  const engine::Vec3 onPlane = t.position() + glm::normalize(t.forward()) * 10.0f;
  const engine::Plane plane = engine::Plane::Through(t.forward(), onPlane);
  const engine::Ray ray = camera->ViewportPointToRay({viewportPoint.x, viewportPoint.y, 1});
  float enter = 0;
  // A ray that misses the plane falls back to the point straight ahead of the camera.
  return plane.Raycast(ray, enter) ? ray.GetPoint(enter) : onPlane;
}

// Runs for each burst and not once at creation, so the emitters match the screen shape of the
// moment.
void GameManager::PlaceParticleParents() {
  // From the side edges below the popup's title: the paper flies in over the card and falls, and
  // the title stays readable.
  if (engine::SceneObject* left = particlesLeftSide.get()) left->transform().SetPosition(GetScreenEdgePos({0, confettiHeight}));
  if (engine::SceneObject* right = particlesRightSide.get())
    right->transform().SetPosition(GetScreenEdgePos({1, confettiHeight}));
  // Awake multiplied the world's gravity, so the emitters divide that factor out again: a
  // multiplier of 2 gives a modifier of 0.5, and the paper falls as it would under unscaled
  // gravity. A multiplier of 0 cannot be divided by, so 1 is used instead.
  const float multiplier = GameSettings::Physics().gravityMultipler;
  for (auto& handle : confettiParticles)
    if (engine::ParticleSystem* ps = handle.get()) ps->main.gravityModifier = multiplier != 0 ? 1.0f / multiplier : 1.0f;
}

void GameManager::StopConfetti() {
  if (engine::Camera* camera = uiParticlesCamera.get()) camera->SetEnabled(false);
  for (auto& handle : confettiParticles)
    if (engine::ParticleSystem* ps = handle.get()) {
      ps->Stop(false, engine::StopBehavior::StopEmittingAndClear);
      ps->Clear(false);
    }
}

// --- level routes ---

void GameManager::NextLevel() {
  // The stored index is taken as it stands: after a win AdvanceProgress has already moved it on,
  // so moving it here as well would skip a level.
  isReplay = false;
  LoadLevel();
  StartLevel();
}

// Loads whichever level is selected now. After a win that is already the next one, which is why
// ReplayLevelVictory puts the old index back first.
void GameManager::RestartLevel() {
  isReplay = true;
  LoadLevel();
  StartLevel();
}

// Takes no index, so the caller must have stored the chosen one beforehand.
void GameManager::LoadLevelFromSelection() {
  isReplay = false;
  LoadLevel();
  StartLevel();
}

// Leaves isReplay as it was last set, unlike the neighbouring routes.
void GameManager::LoadAndStartLevel() {
  LoadLevel();
  StartLevel();
}

// Does not load: the level that Awake or BackToMain put behind the menu is the one that starts.
void GameManager::StartLevelMenu() {
  isReplay = false;
  StartLevel();
}

void GameManager::ReplayLevel() {
  isReplay = true;
  auto together = PlayerDataUtil::SaveTogether();
  // Steps one level back and wraps from the first to the last: in a catalogue of 30, index 12
  // becomes 11, and index 0 becomes -1 and then 29. The loop count is not touched.
  int index = PlayerData::SelectedLevelIdx() - 1;
  if (index < 0) index = LevelAssets::GetAmountOfLevels() - 1;
  PlayerData::SetSelectedLevelIdx(index);
  LoadLevel();
  StartLevel();
}

// A win has already advanced the progress, so the pair noted by LoadLevel is put back before
// loading. In a catalogue of 30, winning index 29 leaves index 5 with one more loop; this restores
// 29 and the old count. LoadLevel then notes the same pair again, so the level can be replayed
// once more.
void GameManager::ReplayLevelVictory() {
  isReplay = false;
  auto together = PlayerDataUtil::SaveTogether();
  PlayerData::SetSelectedLevelIdx(previousLevelIndex);
  PlayerData::SetLevelLoopsCount(previousLoopedCount);
  LoadLevel();
  StartLevel();
}

void GameManager::StartLevel() {
  // Tells BackToMain later that a level was really started and not just loaded behind the menu.
  missionRunning_ = true;
  CanvasController::Open(Panels::Ingame);
  if (GameController* c = gameController.get()) c->StartLevel();
}

void GameManager::PlayerDied() { CanvasController::Open(Popups::GameOver); }

// Shared by the ordinary routes; it prepares a level but does not start it. The new controller
// must exist before it is asked to load, and the camera switch made by PreLevelWon is undone here,
// so each level begins in the main camera's view.
void GameManager::LoadLevel() {
  SetCameraZoomedOut();
  // The first load, from Awake, only sets the flag, so the camera keeps its start-up field of view
  // behind the menu. Later loads schedule the zoom.
  if (didCloseMenu) ZoomOutCamera();
  else didCloseMenu = true;
  CreateGameController();
  if (GameController* c = gameController.get()) c->LoadLevel();
  if (slowMotionCamera) slowMotionCamera->SetEnabled(false);
  if (mainCamera) mainCamera->SetEnabled(true);
  // The boss funnel fades into its next level with the confetti still falling; elsewhere the
  // confetti of the last win stays behind.
  if (!LevelAssets::IsBossLevels())
    if (engine::Camera* camera = uiParticlesCamera.get()) camera->SetEnabled(false);
  if (cameraFollow) cameraFollow->UpdateStartPosition();
  if (cameraFollowSlowMotion) cameraFollowSlowMotion->UpdateStartPosition();
  // PreLevelWon may have handed the canvas to the slow-motion camera, which has just been switched
  // off.
  if (CanvasController* canvas = CanvasController::Existing()) canvas->SetCamera(mainCamera.get());
  // Noted while both values still describe the level just loaded. A win changes them before its
  // popup opens, and ReplayLevelVictory needs the old ones.
  previousLevelIndex = PlayerData::SelectedLevelIdx();
  previousLoopedCount = PlayerData::LevelLoopsCount();
}

// Plays a copy, so the source level stays as it was for the next run. A missing source or a failed
// copy returns before CreateGameController, which leaves the current controller in place.
void GameManager::LoadAndStartCurrentLevelEditor() {
  Level* source = editorLevel.get();
  if (!source) {
    engine::Log::Warning("No test level is set; nothing to start");
    return;
  }
  AttractorController::StopAllLoopingSounds();
  ReplayManager::ResetReplayData();
  Level* copy = engine::Instantiate(*source, nullptr, false);
  if (!copy) {
    engine::Log::Error("The test level could not be copied");
    return;
  }
  // A copy takes over the source's active state, and the source may be kept switched off in the
  // scene.
  copy->sceneObject().SetActive(true);
  CreateGameController();
  if (GameController* c = gameController.get()) {
    c->SetLevel(copy);
    // Under the controller the copy shares its fate: CleanupGameScene destroys the controller's
    // object and the level with it.
    copy->transform().SetParent(&c->transform(), true);
    c->LoadCurrentLevelEdior();
  }
  if (slowMotionCamera) slowMotionCamera->SetEnabled(false);
  if (mainCamera) mainCamera->SetEnabled(true);
  // The boss funnel fades into its next level with the confetti still falling; elsewhere the
  // confetti of the last win stays behind.
  if (!LevelAssets::IsBossLevels())
    if (engine::Camera* camera = uiParticlesCamera.get()) camera->SetEnabled(false);
  if (cameraFollow) cameraFollow->UpdateStartPosition();
  if (cameraFollowSlowMotion) cameraFollowSlowMotion->UpdateStartPosition();
  isReplay = false;
  StartLevel();
}

void GameManager::ReplayLevelIngame() {
  SoundManager::TogglePauseMusic(true);
  // May run well after this method has returned, once an ad has closed, so it holds a handle and
  // gives up if the manager is gone. The failed mission is reported here, when the restart really
  // takes place. Whether an ad was shown makes no difference, so the argument is ignored.
  auto restart = [self = engine::Handle<GameManager>(this)](bool /*interShown*/) {
    GameManager* manager = self.get();
    if (!manager) return;
    SoundManager::TogglePauseMusic(false);
    SendMissionEvent::MissionFailed();
    manager->isReplay = true;
    manager->LoadLevel();
    manager->StartLevel();
  };
  if (NimWrapper* services = NimWrapper::Instance()) services->ShowInterOnLocation(InterLocations::Fail, restart, 0);
  else restart(false);
}

void GameManager::PauseGame() {
  // Read before the controller is told to pause, so that the speed kept is the one the game was
  // running at, slow motion included.
  timeScaleBeforePause = engine::Time::timeScale();
  if (GameController* c = gameController.get()) c->PauseGame();
}

// Goes to full speed whatever was noted. If the game was paused at a time scale of 0.3, this gives
// 1, while ResumeGameAfterAds gives 0.3 again.
void GameManager::ResumeGame() {
  engine::Time::SetTimeScale(1);
  if (GameController* c = gameController.get()) c->ResumeGame();
}

void GameManager::ResumeGameAfterAds() {
  engine::Time::SetTimeScale(timeScaleBeforePause);
  if (GameController* c = gameController.get()) c->ResumeGame();
}

// Notes the speed without pausing the controller. Call it while the game still runs: taken at a
// time scale of 0, it would make ResumeGameAfterAds restore 0.
void GameManager::SetResumeTime() { timeScaleBeforePause = engine::Time::timeScale(); }

void GameManager::GameOver() {
  // The first result stands. The state becomes Lost before the delayed routine starts, so further
  // calls during the delay return here, and neither the failure event nor the popup comes twice.
  const LevelState state = PlayerData::LevelState();
  if (state == LevelState::Lost || state == LevelState::Won) return;
  if (LevelAssets::IsBossLevels())
    if (engine::SceneObject* fade = CanvasController::ScreenObject(Overlays::FadeOut); fade && fade->activeInHierarchy())
      return;  // the fade is already carrying the game to the next level
  PlayerData::SetLevelState(LevelState::Lost);
  SendMissionEvent::MissionFailed();
  StartRoutine(GameOverRoutine());
}

engine::Routine GameManager::GameOverRoutine() {
  // Despite its name, delayVictoryScreen holds back the defeat screen here. Without it the popup
  // still waits one frame, so it does not open in the middle of the call that reported the defeat.
  if (delayVictoryScreen) co_await engine::WaitSeconds{GameSettings::InGame().bulletKillPlayerGameOverDelay};
  else co_await engine::NextFrame{};
  CanvasController::ClosePanel(Panels::Ingame);
  CanvasController::Open(Popups::GameOver);
}

// The completion event goes out while the stored index still names the level just won; only then
// does the progress move. The saving scope closes with its block, before the confetti and before a
// fade can load the next level.
void GameManager::LevelComplete(bool levelSkiped) {
  SendMissionEvent::MissionCompleted();
  {
    auto together = PlayerDataUtil::SaveTogether();  // the advance is saved whole
    if (!editorLevel) AdvanceProgress();  // a test level leaves the progress alone
  }
  PlayConfetti();
  ShowLevelEnd(levelSkiped);
}

void GameManager::AdvanceProgress() {
  // Read before the selection and the loop count change below, so it stands for the level just
  // won.
  const int looped = PlayerData::LoopedLevelIdx();
  PlayerData::SetHighestLevelPlayed(looped);
  PlayerData::LastPlayedLoopedLevelIdx = looped;
  const int selected = PlayerData::SelectedLevelIdx();
  // In a catalogue of 30 the last index is 29. Winning 28 selects 29; winning 29 selects 5 and
  // adds a loop, so later rounds leave out the levels at 0 to 4.
  if (selected + 1 > LevelAssets::GetAmountOfLevels() - 1) {
    PlayerData::SetSelectedLevelIdx(5);
    PlayerData::SetLevelLoopsCount(PlayerData::LevelLoopsCount() + 1);
  } else {
    PlayerData::SetSelectedLevelIdx(selected + 1);
  }
  // Equality counts as well, so reaching the unlocked index again stores it and sends the event
  // once more. After a loop back to 5 with 29 unlocked, or a win on an early level, nothing is
  // unlocked or reported.
  if (PlayerData::SelectedLevelIdx() >= PlayerData::UnlockedLevelIdx()) {
    PlayerData::SetUnlockedLevelIdx(PlayerData::SelectedLevelIdx());
    SendMissionEvent::SetLevelNew(true, PlayerData::UnlockedLevelIdx());
  }
}

void GameManager::MissionAbandoned() { SendMissionEvent::MissionAbandoned(); }

void GameManager::ShowLevelEnd(bool levelSkiped) {
  // Outside the boss funnel the popup opens, and a boss level inside it gets the popup too. Only
  // the funnel's ordinary levels fall through to the fade, whose callback runs NextLevel without
  // waiting for the player.
  if (!LevelAssets::IsBossLevels() || IsPlayingBossLevel()) {
    CanvasController::ClosePanel(Panels::Ingame);
    CanvasController::Open(Popups::Victory);
    return;
  }
  // The boss funnel's ordinary levels: no popup, a fade straight into the next level.
  UI_FadeOut::FadeOut([this](bool) { NextLevel(); }, nullptr, !levelSkiped, true);
}

// Existing() does not create a manager, so this can be asked before one is there.
GameController* GameManager::CurrentGameController() {
  GameManager* manager = Existing();
  return manager ? manager->gameController.get() : nullptr;
}

// With no manager, no controller or no level the answer is false, which callers treat as an
// ordinary level.
bool GameManager::IsPlayingBossLevel() {
  const GameController* controller = CurrentGameController();
  return controller && controller->GetLevel() && controller->GetLevel()->isBossLevel;
}

void GameManager::PlayConfetti() {
  if (engine::Camera* camera = uiParticlesCamera.get()) camera->SetEnabled(true);
  PlaceParticleParents();
  // An ordinary level of the boss funnel fades straight on, so its paper lives 1 to 2 seconds.
  // Where the popup stays up it lives 5 to 8. The range is set before Play so that the new
  // particles use it.
  const bool shortBurst = LevelAssets::IsBossLevels() && !IsPlayingBossLevel();
  const engine::FloatRange lifetime = shortBurst ? engine::FloatRange(1, 2) : engine::FloatRange(5, 8);
  for (auto& handle : confettiParticles)
    if (engine::ParticleSystem* ps = handle.get()) {
      ps->main.startLifetime = lifetime;
      ps->Play(false);
    }
}

// The slow-motion camera has to be placed before the followers take their start positions and
// before the box cast, which reaches from the kill to the camera.
void GameManager::PreLevelWon(const engine::Vec3& lastTargetPosition, const engine::Vec3& extents) {
  if (slowMotionCamera) slowMotionCamera->SetEnabled(true);
  if (mainCamera) mainCamera->SetEnabled(false);
  if (CanvasController* canvas = CanvasController::Existing()) canvas->SetCamera(slowMotionCamera.get());
  LayerManager* layers = LayerManager::Instance();
  const int ignoreLayer = layers ? layers->cameraIgnoreLayer : 0;
  if (engine::Camera* cam = slowMotionCamera.get()) {
    // Draws all layers but one: for layer 8, every bit is set except 256.
    cam->cullingMask = ~(1u << ignoreLayer);
    // The setting is added to the target's position as an offset, although its name speaks of a
    // multiplier.
    cam->transform().SetPosition(lastTargetPosition + GameSettings::CameraFocus().slowMotionDistanceMultiplier);
    cam->transform().LookAt(lastTargetPosition);
  }
  if (cameraFollow) cameraFollow->UpdateStartPosition();
  if (cameraFollowSlowMotion) cameraFollowSlowMotion->UpdateStartPosition();
  if (!slowMotionCamera || !layers) return;
  // Static scenery between the camera and the kill moves to the layer the camera does not draw.
  const engine::Vec3 toCamera = slowMotionCamera->transform().position() - lastTargetPosition;
  const float distance = glm::length(toCamera);
  // With the camera exactly on the target there is no direction to cast in, and the division by
  // the distance below would be by zero.
  if (distance <= 0) return;
  // Slightly smaller than the target, so that surfaces it merely touches, such as the floor under
  // it, are less likely to count as being in the way. A half extent of 0.5 becomes 0.45.
  const engine::Vec3 halfExtents = extents - engine::Vec3(0.05f);
  // Sweeps the target's box, unrotated, towards the camera. Dividing by the distance gives a
  // direction of length 1, and the sweep ends at the camera, so scenery behind it is left alone.
  for (const engine::RaycastHit& hit : engine::Physics::BoxCastAll(lastTargetPosition, halfExtents, toCamera / distance,
                                                                    engine::Quat(1, 0, 0, 0), distance,
                                                                    engine::kAllLayers)) {
    if (!hit.collider) continue;
    // The collider may sit on a child, so the owning object is looked for upwards. The whole prop
    // then changes layer, since a part left behind would still block the view.
    BaseObject* prop = hit.collider->sceneObject().GetComponentInParent<BaseObject>();
    if (!prop || prop->objectType != BaseObject::ObjectType::StaticObject) continue;
    prop->sceneObject().VisitSubtree(true, [&](const engine::SceneObject& o) {
      const_cast<engine::SceneObject&>(o).SetLayer(ignoreLayer);
      return true;
    });
  }
}

void GameManager::GoToMainScreen() {
  CleanupGameScene();
  CanvasController::Open(Panels::Main);
}

void GameManager::BackToMain() {
  // Leaving a level still in play (the pause popup's menu control) gives the mission up.
  const LevelState state = PlayerData::LevelState();
  // Every condition must hold for the mission to count as given up. The level waiting behind the
  // menu has missionRunning_ false, so coming back a second time without starting it reports
  // nothing.
  if (gameController && (state == LevelState::Playing || state == LevelState::IsInSlowMotion) &&
      SendMissionEvent::currentLevel >= 0 && missionRunning_)
    MissionAbandoned();
  missionRunning_ = false;
  GoToMainScreen();
  // Puts a fresh level behind the menu. The pause must follow the load, because it acts on the
  // controller that the load has just made.
  LoadLevel();
  PauseGame();
}

void GameManager::CleanupGameScene() {
  // Effects still playing in the level go back to their pools before the level that holds them
  // is destroyed; otherwise they would be lost from the pools.
  if (ObjectPool::HasInstance()) ObjectPool::Instance()->ForceReturnAllIngameObjects();
  GameManagerBase<GameManager>::CleanupGameScene();
}

const ColorStyleData* GameManager::GetCurrentColorStyleData() {
  if (GameController* c = gameController.get()) return c->GetCurrentColorStyleData();
  if (Level* any = engine::FindObjectOfType<Level>()) return any->CurrentTheme();
  // Last resort when there is neither a controller nor a level in the scene. Being static, it
  // stays valid after the return.
  static const ColorStyleData fallback;
  return &fallback;
}

CameraFollow3D* GameManager::GetMainCameraFollow() {
  if (!cameraFollow) EnsureCameras();
  return cameraFollow.get();
}

void GameManager::CameraShake(float power, float duration) {
  // Both followers shake, so the effect shows whichever of the two cameras is drawing.
  for (CameraFollow3D* f : {cameraFollow.get(), cameraFollowSlowMotion.get()}) {
    if (!f) continue;
    f->UpdateStartPosition();
    f->StartCameraShake(power, duration);
  }
}

// Used at the start of a load. Stopping the zoom is part of it: a zoom still running would
// overwrite the field of view on its next step.
void GameManager::SetCameraZoomedOut() {
  if (mainCamera) mainCamera->fieldOfView = GameSettings::CameraFocus().fieldOfViewOnStartup;
  StopZoomOutRoutine();
}

void GameManager::ZoomOutCamera() {
  // Drops a zoom that is still waiting or running, so two loads in quick succession do not leave
  // two animations working on the same camera.
  StopZoomOutRoutine();
  Invoke("DoZoomOutCamera", GameSettings::CameraFocus().zoomInDelay);
}

void GameManager::DoZoomOutCamera() {
  const float from = GameSettings::CameraFocus().fieldOfViewOnStartup;
  const float to = GameSettings::CameraFocus().fieldOfView;
  zoomOutRoutine = StartRoutine(HelperRoutines::AnimateValueChange(
      [this, from, to](float x) {
        // The curve's result is clamped, so an overshooting curve cannot pass either end. Going
        // from 80 to 60, a curve value of 0.5 gives 70, and 1.2 counts as 1 and gives 60.
        if (mainCamera) mainCamera->fieldOfView = engine::math::LerpUnclamped(from, to, engine::math::Clamp01(zoomInCurve.Evaluate(x)));
      },
      GameSettings::CameraFocus().zoomInDuration, [this] { StopZoomOutRoutine(); }, false));
}

// A zoom has two stages, the delayed call and the running routine, and both are ended here.
// Resetting the handle lets this be called again with nothing to stop; the animation's own end
// callback also comes through here.
void GameManager::StopZoomOutRoutine() {
  CancelInvoke("DoZoomOutCamera");
  if (zoomOutRoutine) StopRoutine(zoomOutRoutine);
  zoomOutRoutine.Reset();
}

// Shadows are what gives way when the frame rate is low; OnHighFPS brings them back as hard
// shadows.
void GameManager::OnLowFPS() { engine::SetShadowQuality(engine::ShadowQuality::Off); }
void GameManager::OnHighFPS() { engine::SetShadowQuality(engine::ShadowQuality::Hard); }

}  // namespace trickshot
