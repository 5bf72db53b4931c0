/*
 * Feeds random values to animator parameters when a state is entered; an empty parameter name
 * turns a hook off.
 */
#include "src/characters/anim_state_hooks.h"

#include "engine/anim/animator.h"
#include "engine/core/random.h"

namespace trickshot {

void RandomAnimInBlendTree::Reflect(engine::FieldVisitor& v) {
  v.Field("paramId", paramId);
  v.Field("min", min);
  v.Field("max", max);
}

void RandomAnimInBlendTree::OnStateEnter(engine::Animator& animator, std::string_view) {
  if (paramId.empty()) return;
  // The upper end of the range is exclusive, hence the + 1: min 0 and max 2 give 0, 1 or 2.
  animator.SetFloat(paramId, float(engine::Random::Range(min, max + 1)));
}

void RandomTimeOnPlay::Reflect(engine::FieldVisitor& v) { v.Field("paramId", paramId); }

void RandomTimeOnPlay::OnStateEnter(engine::Animator& animator, std::string_view) {
  if (paramId.empty()) return;
  animator.SetFloat(paramId, engine::Random::value());
}

void RegisterCharacterStateHooks() {
  // The static's initialiser runs on the first call only, so repeated calls register nothing
  // twice.
  static const bool registered = [] {
    engine::RegisterStateHookType<RandomAnimInBlendTree>();
    engine::RegisterStateHookType<RandomTimeOnPlay>();
    return true;
  }();
  (void)registered;
}

}  // namespace trickshot
