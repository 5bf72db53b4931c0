// Animator-state hooks of the characters: on entering their state they set an animator float to
// a random value, so that characters standing side by side do not move in step.
#pragma once

#include "engine/anim/animator_controller.h"

#include <string>

namespace trickshot {

// Sets `paramId` to a random whole number from `min` to `max` inclusive (a blend tree on that
// parameter then plays one of its variants).
class RandomAnimInBlendTree : public engine::StateHook {
 public:
  static constexpr const char* kTypeName = "RandomAnimInBlendTree";
  std::string paramId;
  int min = 0;
  int max = 0;

  RandomAnimInBlendTree() = default;
  RandomAnimInBlendTree(std::string param, int lo, int hi) : paramId(std::move(param)), min(lo), max(hi) {}
  const char* TypeName() const override { return kTypeName; }
  void Reflect(engine::FieldVisitor& v) override;
  void OnStateEnter(engine::Animator& animator, std::string_view state) override;
};

// Sets `paramId` to a random value in 0..1 (a start offset).
class RandomTimeOnPlay : public engine::StateHook {
 public:
  static constexpr const char* kTypeName = "RandomTimeOnPlay";
  std::string paramId;

  RandomTimeOnPlay() = default;
  explicit RandomTimeOnPlay(std::string param) : paramId(std::move(param)) {}
  const char* TypeName() const override { return kTypeName; }
  void Reflect(engine::FieldVisitor& v) override;
  void OnStateEnter(engine::Animator& animator, std::string_view state) override;
};

// Makes both hook types known to controller files (once).
void RegisterCharacterStateHooks();

}  // namespace trickshot
