// UI_LevelElement: one button of the level select list — the level's number, up to three stars,
// the locked look, and a ring around the level the player is at. Setup binds it to an element
// index (a level, or in the boss funnel a group of five levels) and to the click step.
#pragma once

#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "src/ui/continuous_scroll.h"

#include <vector>

namespace trickshot {

class UI_LevelElement : public UI_LevelElementBase {
  TRICKSHOT_TYPE(UI_LevelElement)
 public:
  engine::Handle<engine::Text> btnText;
  engine::Handle<engine::Button> btn;
  engine::Handle<engine::Image> image;
  engine::SpritePtr normalSprite;
  engine::SpritePtr stars3Sprite;
  engine::SpritePtr lockedLevelSprite;
  std::vector<engine::Handle<engine::Image>> starImages;
  engine::Handle<engine::SceneObject> currentMark;  // shown on the level the player is at
  engine::Handle<engine::SceneObject> starStrip;    // the backing under the stars (hidden when locked)

  // Whether levels are locked at all: off, every level can be chosen (the debug menu's switch,
  // development builds only).
  static inline bool unlockAllLevels = false;

  void Setup(int levelIdx, std::function<void()> onClicked) override;
  bool IsLocked() const { return locked_; }
  // The stars shown (0 to 3).
  int StarsShown() const { return stars_; }

  void OnDestroy() override;
  void Reflect(engine::FieldVisitor& v) override;
  // The template element (hidden) under `parent`.
  static UI_LevelElement* Build(engine::Transform* parent, engine::Vec2 size);

 private:
  void ClearListener();
  engine::SubscriptionId listener_ = 0;
  bool locked_ = false;
  int stars_ = 0;
};

}  // namespace trickshot
