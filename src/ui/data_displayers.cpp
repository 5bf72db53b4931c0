/*
 * Supplies the values behind the displayer templates, which call these overrides on enable and at
 * each PlayerData change.
 */
#include "src/ui/data_displayers.h"

#include "src/game/game_manager.h"

namespace trickshot {

std::string TextDataDisplayer::GetValue(int value) {
  GameController* controller = GameManager::CurrentGameController();
  switch (value) {
    // Without a current game controller the bullet labels go blank.
    case Bullet_CountCurrent: return controller ? std::to_string(controller->bulletCurrentCount()) : "";
    case Bullet_CountMax: return controller ? std::to_string(controller->bulletMaxCount()) : "";
    // The stored index is zero-based: 4 shows as "5".
    case SelectedLevelNumber: return std::to_string(PlayerData::LastPlayedLoopedLevelIdx + 1);
    default: return "";
  }
}

void TextDataDisplayer::Reflect(engine::FieldVisitor& v) {
  v.Field("updateOnPlayerDataChanges", updateOnPlayerDataChanges);
  v.Field("values", values);
  v.Field("formattingText", formattingText);
  v.Field("localizerId", localizerId);
}

engine::SpritePtr ImageDataDisplayer::GetSprite() {
  engine::Image* i = image();
  // Returns the sprite already set, so a refresh changes only whether the image is enabled.
  return i ? i->sprite : nullptr;
}

void ImageDataDisplayer::SetupImageSettings() {
  if (engine::Image* i = image()) i->SetEnabled(data == Star);
}

}  // namespace trickshot
