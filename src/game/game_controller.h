// GameController: runs one level — builds the level copy, counts shots and targets, decides win
// and loss, plays the slow-motion win and awards the stars. The game manager makes a fresh one
// for every level load, so every field starts from its default.
#pragma once

#include "engine/core/component.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics2d/rigidbody2d.h"
#include "src/characters/character.h"
#include "src/game/level.h"
#include "src/game/player_data.h"

#include <vector>

namespace trickshot {

class Bomb;
class PlayerController;

class GameController : public engine::Behaviour {
  TRICKSHOT_TYPE(GameController)
 public:
  std::vector<engine::Handle<engine::Rigidbody>> activeRigidbodies;  // bodies set in motion
  std::vector<engine::Handle<engine::Rigidbody2D>> activeRigidbodies2D;  // flat bodies set in motion
  std::vector<engine::Handle<Bomb>> burningBombs;  // reached by a blast, going off after their delay
  engine::Handle<PlayerController> playerController;                 // the level's player
  engine::Handle<Level> currentLevel;
  std::vector<engine::Handle<Character>> characters;
  int amountOfTargets = 0;
  bool prevLevelBoss = false;
  bool isLevelSkipped = false;
  int bulletIndex = 0;

  // Builds the level SelectedLevelIdx of the active funnel under this object.
  void LoadLevel();
  // Destroys the level copy and builds it again.
  void ResetLevel();
  // Prepares a level the caller already set as currentLevel (the test-level route).
  Level* LoadCurrentLevelEdior();
  void UpdateTargetAmount();
  // Finds the level's player (the first PlayerController under the level, else in the scene).
  PlayerController* FindPlayer();
  // Outlines exactly the listed characters (the aim line's target) and fades the others out.
  void OutlineCharacters(const std::vector<Character*>& aCharacters);
  void StartLevel();
  // Spends a shot; the last shot type repeats once the list runs out.
  void BulletShoot();
  // A target went down; the last one starts the win.
  void TargetHit(const engine::Vec3& targetPosition, const engine::Vec3& extents);
  void HostageHit();
  void PauseGame();
  void ResumeGame();
  void SetLevel(Level* aLevel) { currentLevel = aLevel; }
  void PlayerRevived() {}
  // Adds a body to the watch list once (the loss check waits until all have settled). A body
  // added during a physics step counts as moving until the next step has run: a push given in
  // a contact callback only acts in that next step.
  void AddActiveRigidbody(engine::Rigidbody* body);
  // A flat body set in motion keeps the level open in the same way.
  void AddActiveRigidbody2D(engine::Rigidbody2D* body);
  // A bomb whose delayed chain fuse burns: the decision waits until it has gone off.
  void AddBurningBomb(Bomb* bomb);
  // Whether a listed bomb still burns (those that went off or are gone leave the list).
  bool AnyBombBurning();
  const ColorStyleData* GetCurrentColorStyleData();

  // Stores the stars on the first pass and completes the level.
  void LevelCompleteStars();
  // One to three stars by shots fired against the three-star count.
  int GetAmountOfStars() const;
  void LevelCompleteWithSkip();
  void SetRVSuccessStars();
  void AddExtraBulletsAfterRV(int bullets);

  int bulletMaxCount() const;
  int bulletCurrentCount() const;
  int AmountOfBullets3Stars() const;
  BulletType CurrentBulletType() const;
  Level* GetLevel() const { return currentLevel.get(); }

  // The per-frame win and loss decision.
  void Update() override;
  void Reflect(engine::FieldVisitor&) override {}

 private:
  int64_t watchJoinStep_ = -1;  // the physics step in which a body last joined the watch list
  // Whether a watched body has stayed within kTrembleDistance of its place (and, on an axle,
  // within kTrembleDegrees of its turn) kTrembleSeconds ago (it counts as at rest though its speed says otherwise); checked once a
  // second per body.
  bool TremblesInPlace(engine::Rigidbody& body);
  static constexpr double kTrembleSeconds = 1;
  static constexpr float kTrembleDistance = 0.1f;
  static constexpr float kTrembleDegrees = 10;
  struct RestSample {
    engine::Handle<engine::Rigidbody> body;
    engine::Vec3 position{0};
    engine::Quat rotation{1, 0, 0, 0};
    double time = 0;
  };
  std::vector<RestSample> restSamples_;

  engine::Routine DelayedWin();
  engine::Routine WaitForAndDoSlowMotion(engine::Vec3 targetPosition, engine::Vec3 extents);
  void ShowLevelCompleteAfterInter();
  void AfterInterCall(bool interShown);
};

}  // namespace trickshot
