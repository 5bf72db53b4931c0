#include "src/characters/character.h"

namespace trickshot {

void Character::Reflect(engine::FieldVisitor& v) {
  v.Field("characterType", characterType);
  v.Field("isBoss", isBoss);
}

}  // namespace trickshot
