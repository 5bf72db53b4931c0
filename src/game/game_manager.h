// GameManager: the one long-lived object that runs the game — it boots the data singletons, owns
// the cameras, loads and starts levels and carries out the routes that end one (victory, defeat,
// skip, retry, back to the menu). The rules of a single level live in GameController.
#pragma once

#include "engine/anim/curve.h"
#include "engine/core/routine.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "src/camera/camera_follow_3d.h"
#include "src/foundation/singleton.h"
#include "src/game/game_controller.h"

namespace trickshot {

template <class T>
class GameManagerBase : public SingletonCreate<T> {
 public:
  engine::Handle<GameController> gameController;

  virtual void StartLevel() = 0;
  virtual void PlayerDied() = 0;
  virtual void RetryLevel() = 0;
  virtual void PlayerRevived() = 0;
  virtual void GoToMainScreen() = 0;
  // Cleans the old level, then makes a new controller from the catalogue's template.
  virtual void CreateGameController();
  // Destroys the controller's object, and with it the level copy under it.
  virtual void CleanupGameScene();
};

class GameManager : public GameManagerBase<GameManager> {
  TRICKSHOT_TYPE(GameManager)
 public:
  engine::Handle<engine::Camera> mainCamera;
  engine::Handle<engine::Camera> slowMotionCamera;
  bool useNewAimControlls = true;
  engine::Handle<CameraFollow3D> cameraFollow;
  engine::Handle<CameraFollow3D> cameraFollowSlowMotion;
  // The victory confetti: emitters at the top screen edges, drawn by their own camera over the UI.
  engine::Handle<engine::Camera> uiParticlesCamera;
  std::vector<engine::Handle<engine::ParticleSystem>> confettiParticles;
  engine::Handle<engine::SceneObject> particlesLeftSide;
  engine::Handle<engine::SceneObject> particlesRightSide;
  engine::RoutineHandle zoomOutRoutine;
  bool didCloseMenu = false;
  engine::AnimationCurve zoomInCurve;
  engine::Handle<Level> editorLevel;
  bool delayVictoryScreen = false;
  bool isReplay = false;
  int previousLevelIndex = 0;
  int previousLoopedCount = 0;
  float timeScaleBeforePause = 1;
  // The viewport height of the confetti's emitters at the side edges: below the victory popup's
  // title, so the paper flies in over the card and the title stays readable.
  static constexpr float confettiHeight = 0.38f;

  // The creation steps: data singletons, monitors, progress defaults, gravity, cameras, first level.
  void Awake() override;
  void DeclareMethods(engine::MethodTable& m) override;

  // --- level routes ---
  void NextLevel();
  void RestartLevel();
  void LoadLevelFromSelection();
  void LoadAndStartLevel();
  void StartLevelMenu();
  void ReplayLevel();
  void ReplayLevelVictory();
  void RetryLevel() override { StartLevel(); }
  // The test-level route: a fresh copy of `editorLevel` is played; progress stays untouched.
  void LoadAndStartCurrentLevelEditor();
  // The in-game restart: an interstitial may come first, then the level loads again.
  void ReplayLevelIngame();
  // Gives the running mission up (level select opened from the pause popup, and the pause popup's
  // menu control).
  void MissionAbandoned();
  void StartLevel() override;
  void LoadLevel();
  void PauseGame();
  void ResumeGame();
  void ResumeGameAfterAds();
  void SetResumeTime();
  // The defeat route: Lost, then (after the delay) the game-over screen.
  void GameOver();
  // The victory route: advances the progress and shows the win.
  void LevelComplete(bool levelSkiped);
  // The game manager's level controller, or null when there is no manager or no level.
  static GameController* CurrentGameController();
  // Whether the level being played is a boss level.
  static bool IsPlayingBossLevel();
  // Puts the slow-motion camera at the last kill and clears static scenery from its view.
  void PreLevelWon(const engine::Vec3& lastTargetPosition, const engine::Vec3& extents);
  // Switches the confetti camera off and stops and clears every emitter.
  void StopConfetti();
  void PlaceParticleParents();
  // Where the confetti camera's ray through a viewport point meets the plane 10 units ahead.
  engine::Vec3 GetScreenEdgePos(const engine::Vec2& viewportPoint) const;
  void PlayerDied() override;
  void PlayerRevived() override {}
  void GoToMainScreen() override;
  void BackToMain();
  void CleanupGameScene() override;
  const ColorStyleData* GetCurrentColorStyleData();
  CameraFollow3D* GetMainCameraFollow();
  void CameraShake(float power, float duration);
  void SetCameraZoomedOut();
  void ZoomOutCamera();
  void DoZoomOutCamera();
  void StopZoomOutRoutine();
  void OnLowFPS();
  void OnHighFPS();

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Routine GameOverRoutine();
  // The victory popup, or in the boss funnel's ordinary levels the fade into the next level.
  void ShowLevelEnd(bool levelSkiped);
  // The progress advance of a win: highest level, the next level with the loop back, unlocks.
  void AdvanceProgress();
  void EnsureCameras();
  void EnsureConfetti();
  void PlayConfetti();
  bool missionRunning_ = false;  // a level was started since the last load behind the menu
  engine::SubscriptionId lowFpsSubscription_ = 0;
  engine::SubscriptionId highFpsSubscription_ = 0;
};

}  // namespace trickshot

#include "engine/data/instantiate.h"
#include "src/game/level_assets.h"

namespace trickshot {

template <class T>
void GameManagerBase<T>::CreateGameController() {
  CleanupGameScene();
  LevelAssets* assets = LevelAssets::Instance();
  engine::SceneObject* copy = nullptr;
  if (assets && assets->gameController && assets->gameController->root())
    copy = engine::Instantiate(*assets->gameController->root());
  if (!copy) {
    engine::Log::Warning("No controller template in the level catalogue; making a bare GameController");
    copy = engine::CreateObject("GameController");
  }
  GameController* controller = copy->GetComponent<GameController>();
  if (!controller) controller = copy->AddComponent<GameController>();
  gameController = controller;
}

template <class T>
void GameManagerBase<T>::CleanupGameScene() {
  if (GameController* c = gameController.get()) engine::Destroy(&c->sceneObject());
  gameController.Reset();
}

}  // namespace trickshot
