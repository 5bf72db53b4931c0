// Level: the root component of a level template — its shots, its three-star count, whether it is
// a boss level and how far the camera stands. Each play runs on a fresh copy of the template.
#pragma once

#include "src/foundation/small_components.h"
#include "src/game/color_styles.h"
#include "src/player/bullet_type.h"

#include <vector>

namespace trickshot {

class Level : public CustomSaveLoadBehaviour {
  TRICKSHOT_TYPE(Level)
 public:
  struct LevelBulletType {
    BulletType bulletType = BulletType::Bullet;
    int amountOfBullets = 1;
    void Reflect(engine::FieldVisitor& v) {
      v.Field("bulletType", bulletType);
      v.Field("amountOfBullets", amountOfBullets);
    }
  };
  static constexpr float kDefaultCameraDistance = 37;

  engine::Handle<engine::SceneObject> blocksTransform;
  bool isBossLevel = false;
  int amountOfBullets = 0;
  int amountOfBullets3Stars = 0;
  int currentAmountOfBullets = 0;
  std::string themeName;
  float cameraDistance = kDefaultCameraDistance;
  const ColorStyleData* currentTheme = nullptr;
  const ColorStyleData* editorTheme = nullptr;
  std::vector<BulletType> bulletTypes;
  std::vector<LevelBulletType> levelBulletTypes;
  int totalBulletCount = 0;

  void Awake() override;
  void OnEnable() override;
  void Reflect(engine::FieldVisitor& v) override;

  // Expands the shot groups (or the default shots) into bulletTypes and counts them; the list
  // holds at most kMaxLevelShots shots (src/game/tunable_ranges.h), whatever the groups ask.
  void CheckBullets();
  // The shots the groups (or amountOfBullets) ask for, before that cap.
  long long AskedShots() const;
  // amountOfBullets shots: shotgun shells on a boss level, pistol bullets otherwise.
  void AddBullets();
  // Whether the shot list, or the authored groups, hold the weapon.
  bool HasBulletType(BulletType aBulletType) const;
  // Re-applies every prop's settings: other props first, then the buttons that refer to them.
  void UpdatePreview();
  // UpdatePreview, CheckBullets, and a full set of shots.
  void Load();
  // On value edits: the save name, and the shots reset.
  void OnValueChanged() override;

  const ColorStyleData* CurrentTheme();
  // Applies a colour style to the whole level: every prop takes it, buttons last.
  void UpdateTheme(const ColorStyleData& colorStyleData);
  engine::Transform* BlocksTransform();
  // The camera distance; 0 or less reads as 37.
  float CameraDistance();
  int TotalBulletCount() const { return totalBulletCount; }
  int CurrentAmountOfBullets() const { return currentAmountOfBullets; }
  void SetCurrentAmountOfBullets(int n) { currentAmountOfBullets = n; }
  int AmountOfBullets3Stars() const { return amountOfBullets3Stars; }
  bool IsBossLevel() const { return isBossLevel; }
  const std::vector<BulletType>& BulletTypes() const { return bulletTypes; }
  // The level's authored name: its object's name without the suffix of a copy ("L16").
  std::string LevelName() const;
};

}  // namespace trickshot
