// Character: an enemy, boss or hostage of a level. (The routes, hits and ragdolls come with the
// shooting work; the level controller needs only the kind.)
#pragma once

#include "src/objects/custom_behaviour.h"

namespace trickshot {

class Character : public CustomBehaviour {
  TRICKSHOT_TYPE(Character)
 public:
  enum class CharacterTypeEnum { Target = 0, Hostage = 1 };

  CharacterTypeEnum characterType = CharacterTypeEnum::Target;
  bool isBoss = false;

  void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::Character::CharacterTypeEnum, "Target", "Hostage")
