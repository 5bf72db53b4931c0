/*
 * Turns a level's authored shots into the flat list that play uses, and passes setting and theme
 * changes down to the props under the level's object. Load prepares a level: props are re-applied,
 * the shot list is expanded, and the remaining shots start at its size. bulletTypes and
 * totalBulletCount hold nothing useful until CheckBullets has run. The theme pointer is cached on
 * the level and looked up again on request while it is null.
 */
#include "src/game/level.h"

#include "engine/core/scene_object.h"
#include "engine/data/instantiate.h"
#include "src/game/player_data.h"
#include "src/game/tunable_ranges.h"
#include "src/objects/base_object.h"
#include "src/objects/object_controller_base.h"

#include <algorithm>

namespace trickshot {

void Level::Reflect(engine::FieldVisitor& v) {
  CustomSaveLoadBehaviour::Reflect(v);
  v.Field("isBossLevel", isBossLevel);
  v.Field("amountOfBullets", amountOfBullets);
  v.Field("amountOfBullets3Stars", amountOfBullets3Stars);
  v.Field("themeName", themeName);
  v.Field("cameraDistance", cameraDistance);
  v.Field("levelBulletTypes", levelBulletTypes);
}

void Level::Awake() {
  bulletTypes.clear();
  // A provisional count that ignores the shot groups and the cap; Load replaces it with the
  // expanded total.
  currentAmountOfBullets = amountOfBullets;
}

void Level::OnEnable() {
  if (ColorStyles* styles = ColorStyles::Instance()) currentTheme = styles->GetTheme(PlayerData::SelectedLevelIdx());
}

// Groups expand in order: Bullet x2 then Shell x1 gives Bullet, Bullet, Shell and a total of 3. A
// group of zero or less adds nothing, and groups after the cap is reached add nothing.
void Level::CheckBullets() {
  totalBulletCount = 0;
  if (!levelBulletTypes.empty()) {
    bulletTypes.clear();
    for (const LevelBulletType& group : levelBulletTypes)
      for (int i = 0; i < group.amountOfBullets && int(bulletTypes.size()) < kMaxLevelShots; ++i)
        bulletTypes.push_back(group.bulletType);
  } else {
    AddBullets();
  }
  totalBulletCount = int(bulletTypes.size());
}

// Summed as long long so that large groups cannot overflow an int. Negative amounts count as 0, so
// groups of 5 and -2 ask for 5.
long long Level::AskedShots() const {
  if (levelBulletTypes.empty()) return std::max(0, amountOfBullets);
  long long asked = 0;
  for (const LevelBulletType& group : levelBulletTypes) asked += std::max(0, group.amountOfBullets);
  return asked;
}

void Level::AddBullets() {
  bulletTypes.assign(size_t(std::clamp(amountOfBullets, 0, kMaxLevelShots)),
                     isBossLevel ? BulletType::Shell : BulletType::Bullet);
}

// The groups are searched too because the list may be cut at the cap or not yet built.
bool Level::HasBulletType(BulletType aBulletType) const {
  if (std::find(bulletTypes.begin(), bulletTypes.end(), aBulletType) != bulletTypes.end()) return true;
  return std::any_of(levelBulletTypes.begin(), levelBulletTypes.end(),
                     [&](const LevelBulletType& g) { return g.bulletType == aBulletType; });
}

void Level::UpdatePreview() {
  std::vector<BaseObject*> props = sceneObject().GetComponentsInChildren<BaseObject>(true);
  for (BaseObject* p : props)
    if (p->objectType != BaseObject::ObjectType::Button) p->OnValueChanged();
  for (BaseObject* p : props)
    if (p->objectType == BaseObject::ObjectType::Button) p->OnValueChanged();
  for (ObjectControllerBase* piece : sceneObject().GetComponentsInChildren<ObjectControllerBase>(true))
    piece->OnValueChanged();
}

void Level::Load() {
  UpdatePreview();
  CheckBullets();
  currentAmountOfBullets = totalBulletCount;
}

void Level::OnValueChanged() {
  ValidateSaveName();
  currentAmountOfBullets = amountOfBullets;
}

const ColorStyleData* Level::CurrentTheme() {
  if (!currentTheme)
    if (ColorStyles* styles = ColorStyles::Instance()) currentTheme = styles->GetTheme(PlayerData::SelectedLevelIdx());
  return currentTheme;
}

void Level::UpdateTheme(const ColorStyleData& colorStyleData) {
  themeName = colorStyleData.name;
  // The pointer kept is the one found by name, not the address of the argument.
  currentTheme = editorTheme = ColorStyles::GetColorStyle(themeName);
  std::vector<BaseObject*> buttons;
  for (BaseObject* prop : sceneObject().GetComponentsInChildren<BaseObject>(true)) {
    if (prop->objectType == ObjectType::Button) buttons.push_back(prop);
    else prop->UpdateTheme();
  }
  for (BaseObject* button : buttons) button->UpdateTheme();
}

engine::Transform* Level::BlocksTransform() {
  if (!blocksTransform)
    if (engine::Transform* t = transform().Find("Blocks")) blocksTransform = &t->sceneObject();
  return blocksTransform ? &blocksTransform->transform() : nullptr;
}

// Writes the default back into the field, so a read can change the level.
float Level::CameraDistance() {
  if (cameraDistance <= 0) cameraDistance = kDefaultCameraDistance;
  return cameraDistance;
}

std::string Level::LevelName() const {
  std::string name = sceneObject().name();
  const std::string_view suffix = engine::kCloneSuffix;
  // The size test comes first because the subtraction would wrap for a shorter name.
  if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  return name;
}

}  // namespace trickshot
