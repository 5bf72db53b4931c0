#include "src/ui/ui_level_element.h"

#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "src/audio/click_sounds.h"
#include "src/game/level_assets.h"
#include "src/game/player_data.h"
#include "src/ui/ui_builder.h"
#include "src/ui/ui_icons.h"

#include <climits>

namespace trickshot {

using namespace engine;

namespace {
// A star image's slot (the outline it sits in), or the star's own object without one.
SceneObject& SlotOf(Image& star) {
  Transform* parent = star.transform().parent();
  return parent && parent->sceneObject().name().starts_with("Star") ? parent->sceneObject() : star.sceneObject();
}
}  // namespace

void UI_LevelElement::ClearListener() {
  if (Button* b = btn.get()) b->onClick.Unsubscribe(listener_);
  listener_ = 0;
}

void UI_LevelElement::OnDestroy() { ClearListener(); }

void UI_LevelElement::Setup(int levelIdx, std::function<void()> onClicked) {
  boundIndex = levelIdx;
  const bool boss = LevelAssets::IsBossLevels();
  const int n = boss ? levelIdx * 5 : levelIdx;  // the (first) level the element starts
  // 1. The number; the click step of the last binding goes (the click sound stays).
  if (Text* t = btnText.get()) t->text = std::to_string(levelIdx + 1);
  ClearListener();
  // 2, 3. Locked: beyond the furthest level reached, and the one before it not won.
  const int reference = unlockAllLevels ? INT_MAX : PlayerData::UnlockedLevelIdx();
  locked_ = n > reference && PlayerData::GetStarsInLevel(levelIdx - 1) < 1;
  if (locked_) {
    stars_ = 0;
    if (Image* i = image.get()) i->sprite = lockedLevelSprite;
    if (Text* t = btnText.get()) t->sceneObject().SetActive(false);
    for (auto& s : starImages)
      if (Image* star = s.get()) SlotOf(*star).SetActive(false);
    if (Button* b = btn.get()) b->interactable = false;
  } else {
    // 4. The stars won: the level's own, or in the boss funnel the rounded mean of its five.
    int d = 0;
    if (boss) {
      int sum = 0;
      for (int i = n; i <= n + 4; ++i) sum += PlayerData::GetStarsInLevel(i);
      d = math::RoundToInt(float(sum) / 5.0f);
    } else {
      d = PlayerData::GetStarsInLevel(levelIdx);
    }
    stars_ = d;
    if (Button* b = btn.get()) {
      if (onClicked) listener_ = b->onClick.Subscribe(std::move(onClicked));
      b->interactable = true;
    }
    if (Text* t = btnText.get()) t->sceneObject().SetActive(true);
    for (size_t i = 0; i < starImages.size(); ++i)
      if (Image* star = starImages[i].get()) {
        SlotOf(*star).SetActive(true);
        star->color = int(i) < d ? Color::White() : ui::palette::kStarUnearned;
      }
    if (Image* i = image.get()) i->sprite = d == 3 ? stars3Sprite : normalSprite;
  }
  if (SceneObject* strip = starStrip.get()) strip->SetActive(!locked_);
  const int current = boss ? PlayerData::SelectedLevelIdx() / 5 : PlayerData::SelectedLevelIdx();
  if (SceneObject* mark = currentMark.get()) mark->SetActive(!locked_ && levelIdx == current);
}

void UI_LevelElement::Reflect(FieldVisitor& v) {
  v.Field("btnText", btnText);
  v.Field("btn", btn);
  v.Field("image", image);
  v.Field("normalSprite", normalSprite);
  v.Field("stars3Sprite", stars3Sprite);
  v.Field("lockedLevelSprite", lockedLevelSprite);
  v.Field("starImages", starImages);
  v.Field("currentMark", currentMark);
  v.Field("starStrip", starStrip);
}

UI_LevelElement* UI_LevelElement::Build(Transform* parent, Vec2 size) {
  using namespace ui;
  SceneObject* root = Node("LevelButtonTemplate", parent, {0.5f, 1}, {0, 0}, size);
  root->SetActive(false);
  // The ring of the current level, behind the tile.
  SceneObject* mark = Node("Current", &root->transform(), {0.5f, 0.5f}, {0, 0}, size + Vec2(26));
  AddImage(mark, Color::White(), (size.x + 26) * 0.28f);
  mark->SetActive(false);
  SceneObject* tile = Fill("Tile", &root->transform());
  Image* tileImage = AddIcon(tile, IconSprite(Icon::TileNormal), Color::White());
  tileImage->preserveAspect = false;
  tileImage->raycastTarget = true;
  auto* button = tile->AddComponent<Button>();
  button->colors.disabledColor = Color::White();  // the locked tile shows its own look
  tile->AddComponent<ButtonClick>();  // silent on a locked tile
  SceneObject* number = Node("Number", &tile->transform(), {0.5f, 0.5f}, {0, 18}, {size.x, size.y * 0.5f});
  Text* label = AddText(number, "1", size.y * 0.36f, Color::White());
  auto* element = root->AddComponent<UI_LevelElement>();
  element->btnText = label;
  element->btn = button;
  element->image = tileImage;
  element->normalSprite = IconSprite(Icon::TileNormal);
  element->stars3Sprite = IconSprite(Icon::TileGold);
  element->lockedLevelSprite = IconSprite(Icon::TileLocked);
  element->currentMark = mark;
  const float star = size.x * 0.25f;
  // A dark strip under the stars, so gold stars read on the gold tile too.
  SceneObject* strip = Node("StarStrip", &tile->transform(), {0.5f, 0}, {0, star * 0.72f + 2}, {size.x * 0.86f, star * 1.15f});
  AddImage(strip, Color(0, 0, 0, 0.22f), star * 0.55f);
  element->starStrip = strip;
  for (int i = 0; i < 3; ++i) {
    Image* s = AddStarSlot(&tile->transform(), "Star" + std::to_string(i + 1), {0.5f, 0},
                           {float(i - 1) * star * 1.02f, star * 0.72f + (i == 1 ? 6.0f : 0.0f)}, star,
                           Color(1, 1, 1, 0.55f));
    element->starImages.emplace_back(s);
  }
  return element;
}

}  // namespace trickshot
