// A level file through everything a level file meets before play: the object-tree loader with
// its range checks, and the validator (shots, meshes, the player and targets, a copy rebuilt
// with its meshes and colliders for the wall check).
#include "fuzz/game_fixture.h"
#include "src/game/level_validator.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  trickshot::fuzz::GameFixture& f = trickshot::fuzz::Fixture();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  trickshot::LevelValidator validator(f.store);
  const bool boss = size > 0 && data[0] % 2 == 1;
  trickshot::LevelCheck check = validator.ValidateLevelText(text, "Levels/Fuzz", "C", int(size % 10), boss);
  (void)trickshot::LevelValidator::Lines({check});
  f.engine.RunFrame(0.02f);  // the copy's deferred destruction
  return 0;
}
